"""Sends the requests "METHOD PATH" (one an argument) to 127.0.0.1:PORT all at once on one connection
and prints a line "STATUS CONTENT-TYPE BODY-BYTES" for each answer, in the order they come, until the
server closes the connection or is silent for two seconds.
    /usr/bin/python3 pipelined.py PORT REQUEST...
"""
import socket
import sys

port, requests = int(sys.argv[1]), [r.split(" ", 1) for r in sys.argv[2:]]
connection = socket.create_connection(("127.0.0.1", port), timeout=2)
connection.sendall(b"".join(f"{m} {p} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode() for m, p in requests))
received = b""
try:
    while chunk := connection.recv(65536):
        received += chunk
except socket.timeout:
    pass
for method, _ in requests:
    head, separator, received = received.partition(b"\r\n\r\n")
    if not separator:
        break
    lines = head.decode("latin-1").split("\r\n")
    fields = {name.lower(): value for name, _, value in (line.partition(": ") for line in lines[1:])}
    length = 0 if method == "HEAD" else int(fields.get("content-length", 0))
    received = received[length:]
    print(lines[0].split(" ")[1], fields.get("content-type"), length)
