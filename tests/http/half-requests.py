"""Opens COUNT connections to the server's PORT from each address FROM (comma-separated), sends half a
request on each and holds them open until killed. Prints "held N" once every connection was tried.
    /usr/bin/python3 half-requests.py [--to ADDRESS] [--idle] [--trickle SECONDS] FROM PORT COUNT
--to: the server's address (127.0.0.1). --idle: sends nothing at all. --trickle: sends one more
header line on every connection each SECONDS (none with --idle), and opens a new one in place of
each the server drops, as a client that means to hold the server's connections does.
"""
import argparse
import resource
import select
import signal
import socket
import time

arguments = argparse.ArgumentParser()
arguments.add_argument("--to", default="127.0.0.1")
arguments.add_argument("--idle", action="store_true")
arguments.add_argument("--trickle", type=float)
arguments.add_argument("sources")
arguments.add_argument("port", type=int)
arguments.add_argument("count", type=int)
options = arguments.parse_args()
# Thousands of connections need more descriptors than a shell's usual 1024.
resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
family = socket.AF_INET6 if ":" in options.to else socket.AF_INET


def held_from(source):
    connection = socket.socket(family)
    connection.bind((source, 0))
    # A server whose queue is full leaves the connect waiting: such a connection counts as not held.
    connection.settimeout(0.5)
    try:
        connection.connect((options.to, options.port))
        if not options.idle:
            connection.sendall(f"GET /metrics HTTP/1.1\r\nHost: {options.to}\r\nX-Slow: ".encode())
        return connection
    except OSError:
        connection.close()
        return None


def renew(connection):
    source = held.pop(connection)
    connection.close()
    if renewed := held_from(source):
        held[renewed] = source


sources = [s for s in options.sources.split(",") for _ in range(options.count)]
held = {}
for source in sources:
    connection = held_from(source)
    if connection:
        held[connection] = source
print(f"held {len(held)}", flush=True)
if options.trickle is None:
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
else:
    lines = 0
    while True:
        deadline = time.monotonic() + options.trickle
        while (left := deadline - time.monotonic()) > 0:
            waiting = select.poll()
            by_descriptor = {connection.fileno(): connection for connection in held}
            for descriptor in by_descriptor:
                waiting.register(descriptor, select.POLLIN)
            for descriptor, _ in waiting.poll(left * 1000):
                renew(by_descriptor[descriptor])
        lines += 1
        for connection in [] if options.idle else list(held):
            try:
                connection.sendall(f"\r\nX-Slow-{lines}: a".encode())
            except OSError:
                renew(connection)
