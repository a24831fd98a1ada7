#!/usr/bin/env python3
"""The plain-library floor: Python's SimpleXMLRPCServer serving the test server's methods."""
import socketserver
import sys
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

threading = "--threading" in sys.argv
names = int(sys.argv[sys.argv.index("--names") + 1]) if "--names" in sys.argv else 20


class KeepAliveHandler(SimpleXMLRPCRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as the clients use it


class ThreadingServer(socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True


server = (ThreadingServer if threading else SimpleXMLRPCServer)(
    ("127.0.0.1", 0), requestHandler=KeepAliveHandler, logRequests=False, allow_none=True)
keyword_names = ["keyword_number_%d" % i for i in range(names)]
server.register_function(lambda *a: a[0] if a else "", "echo")
server.register_function(lambda: keyword_names, "get_keyword_names")
server.register_function(lambda *a: {"status": "PASS", "return": 1}, "run_keyword")
server.register_function(lambda *a: "Arguments: string\n\nReturns if the product is installed",
                         "get_keyword_documentation")
print("listening 127.0.0.1:%d" % server.server_address[1], flush=True)
server.serve_forever()
