#!/usr/bin/env python3
"""Runs a batch of XML-RPC calls with Python's standard client, as a remote test library does.
argv: url, then a JSON list of [method, [params...]]. Prints one JSON list: per call
{"ok": result} or {"fault": [code, text]}. Binary and date values are not used by these tests."""
import json
import sys
import xmlrpc.client

url, calls = sys.argv[1], json.loads(sys.argv[2])
proxy = xmlrpc.client.ServerProxy(url, allow_none=True)
results = []
for method, params in calls:
    try:
        result = getattr(proxy, method)(*params)
        # The members' order on the wire, which a JSON object would lose.
        results.append({"ok": result, "order": list(result) if isinstance(result, dict) else None})
    except xmlrpc.client.Fault as fault:
        results.append({"fault": [fault.faultCode, fault.faultString]})
print(json.dumps(results))
