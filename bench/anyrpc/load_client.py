#!/usr/bin/env python3
"""One client process: CALLS calls of one method over one keep-alive connection.
Prints "<calls> <start> <end> <latencies in microseconds...>", start and end on the wall clock, so
that the driver measures all clients over one span (a server that serves one connection at a time
makes the others wait in their first call)."""
import sys
import time
import xmlrpc.client

url, method, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
pause = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
proxy = xmlrpc.client.ServerProxy(url)
args = {"run_keyword": ("number_of_available_updates", []), "get_keyword_documentation": ("x",),
        "echo": ("x",)}.get(method, ())
call = getattr(proxy, method)
latencies = []
start = time.time()
for _ in range(calls):
    if pause:
        time.sleep(pause)
    t = time.perf_counter()
    call(*args)
    latencies.append(int((time.perf_counter() - t) * 1e6))
print(calls, start, time.time(), *latencies)
