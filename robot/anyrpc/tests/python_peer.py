#!/usr/bin/env python3
"""Python's standard XML-RPC client against anyrpc_test_server: every kind of value round-trips."""
import datetime
import subprocess
import sys
import unittest
import xmlrpc.client

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else None


class PythonPeer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.process = subprocess.Popen([SERVER, "--port", "0"], stdout=subprocess.PIPE, text=True)
        line = cls.process.stdout.readline().strip()
        assert line.startswith("listening 127.0.0.1:"), line
        cls.url = "http://" + line.split(" ")[1] + "/RPC2"
        cls.proxy = xmlrpc.client.ServerProxy(cls.url, allow_none=True)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.proxy.exit()
        except Exception:
            pass
        try:
            cls.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            cls.process.kill()
            raise

    def echo(self, value):
        return self.proxy.echo(value)

    def test_scalars(self):
        for value in [0, 1, -1, 2**31 - 1, -2**31, True, False, None, "", "plain",
                      "&<>\"' and tags", "non-ASCII: äöü € 😀", "  spaced  ", "line\nbreak\ttab"]:
            with self.subTest(value=value):
                result = self.echo(value)
                self.assertEqual(result, value)
                self.assertIs(type(result), type(value))

    def test_doubles(self):
        for value in [0.1, 0.30000000000000004, 585.5, 1e20, 1e-5, 7.26249580091599e-28, -2.5, 123456.789]:
            with self.subTest(value=value):
                self.assertEqual(self.echo(value), value)

    def test_structures(self):
        value = {"list": [1, "two", [3.5, {"deep": [True, None]}]], "empty": [], "map": {}, "key & <x>": "v"}
        self.assertEqual(self.echo(value), value)

    def test_datetime(self):
        value = xmlrpc.client.DateTime(datetime.datetime(2019, 1, 2, 3, 4, 5))
        self.assertEqual(self.echo(value), value)

    def test_binary(self):
        for length in [0, 1, 2, 3, 4, 768]:
            with self.subTest(length=length):
                data = bytes((i * 7) % 256 for i in range(length))
                result = self.echo(xmlrpc.client.Binary(data))
                self.assertEqual(result.data, data)

    def test_names_and_keywords(self):
        names = self.proxy.get_keyword_names()
        self.assertEqual(len(names), 20)
        self.assertEqual(self.proxy.run_keyword("x", []), {"status": "PASS", "return": 1})
        self.assertIn("Arguments: ", self.proxy.get_keyword_documentation("x"))
        self.assertIn("get_keyword_names", self.proxy.system.listMethods())

    def test_multicall(self):
        multi = xmlrpc.client.MultiCall(self.proxy)
        multi.echo(5)
        multi.no_such_method()
        multi.echo("x")
        results = multi()
        self.assertEqual(results[0], 5)
        with self.assertRaises(xmlrpc.client.Fault) as caught:
            results[1]
        self.assertEqual(caught.exception.faultCode, -32601)
        self.assertEqual(results[2], "x")

    def test_faults(self):
        cases = [(lambda: self.proxy.raise_(-32602, "bad <thing> & more"), -32602, "bad <thing> & more"),
                 (lambda: self.proxy.raise_std(), -32603, "standard failure"),
                 (lambda: self.proxy.unknown(), -32601, "Method not found"),
                 (lambda: self.proxy.shutdown(), -32412, "Illegal call to Shutdown"),
                 (lambda: self.echo(float("inf")), -32700, "Parse error")]
        for call, code, text in cases:
            with self.assertRaises(xmlrpc.client.Fault) as caught:
                call()
            self.assertEqual((caught.exception.faultCode, caught.exception.faultString), (code, text))
        self.assertEqual(self.echo("still serving"), "still serving")


# "raise" is a Python keyword: reach the method through getattr.
xmlrpc.client.ServerProxy.raise_ = property(lambda self: getattr(self, "raise"))

if __name__ == "__main__":
    unittest.main(verbosity=2)
