"""Opens COUNT connections to 127.0.0.1:PORT from the address FROM, sends half a request on each and
holds them open until killed. Prints "held N" once every connection was tried.
    /usr/bin/python3 half-requests.py FROM PORT COUNT
"""
import signal
import socket
import sys

source, port, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
held = []
for _ in range(count):
    connection = socket.socket()
    connection.bind((source, 0))
    # A server whose queue is full leaves the connect waiting: such a connection counts as not held.
    connection.settimeout(0.5)
    try:
        connection.connect(("127.0.0.1", port))
        connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
        held.append(connection)
    except OSError:
        connection.close()
print(f"held {len(held)}", flush=True)
signal.sigwait({signal.SIGTERM, signal.SIGINT})
