"""Real clients of /api/history on a server holding the readings numbered 1..READINGS of
korvelin-history-server, of which it keeps the last SERIES_COUNT.
    /usr/bin/python3 history-clients.py held PORT PID
        32 requests that are never read, from eight addresses (the server takes four from each), and
        the server's resident memory before and while they are held. Fails when it grew by more than
        LIMIT_MIB.
    /usr/bin/python3 history-clients.py paging PORT SERIES_COUNT READINGS
        Every kept point read page by page, each page at most PAGE points; asking after a point gone,
        after the newest and after a number from another run.
Prints what it measured; exits 1 with the reason on the first fault.
"""
import json
import socket
import sys
import time
import urllib.error
import urllib.request

LIMIT_MIB = 64
PAGE = 10000


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    fail(f"no VmRSS for process {pid}")


def held(port, pid):
    before = resident_kib(pid)
    connections = []
    try:
        for address in range(1, 9):
            for _ in range(4):
                connection = socket.socket()
                # A small window: the answer stays in the server until the client reads it.
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                connection.bind((f"127.0.0.{address}", 0))
                connection.settimeout(10)
                connection.connect(("127.0.0.1", port))
                connection.sendall(b"GET /api/history HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                connections.append(connection)
        for connection in connections:
            start = connection.recv(12)
            if start != b"HTTP/1.1 200":
                fail(f"a held request was answered {start!r}")
        time.sleep(1)
        while_held = resident_kib(pid)
    finally:
        for connection in connections:
            connection.close()
    grown = (while_held - before) / 1024
    print(f"resident before {before} KiB, with 32 unread answers {while_held} KiB: {grown:.1f} MiB more")
    if grown > LIMIT_MIB:
        fail(f"32 unread answers took {grown:.1f} MiB, more than {LIMIT_MIB} MiB")


def history(port, query=""):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/history{query}", timeout=10) as answer:
        return json.load(answer)


def point(number):
    return [1236233223 + 2 * number, (number % 1000) / 10]


def paging(port, series, readings):
    oldest = readings - series + 1
    read = []
    after = 0
    pages = 0
    while True:
        page = history(port, f"?after={after}")
        pages += 1
        points = page["points"]
        first = max(after, oldest - 1) + 1
        expected = {"oldest": oldest, "last": first + len(points) - 1, "more": first + len(points) - 1 < readings}
        if len(points) > PAGE or {key: page.get(key) for key in expected} != expected:
            fail(f"after={after}: {len(points)} points and {json.dumps({k: page.get(k) for k in expected})}, "
                 f"expected at most {PAGE} and {json.dumps(expected)}")
        read += points
        after = page["last"]
        if not page["more"]:
            break
    if read != [point(n) for n in range(oldest, readings + 1)]:
        fail(f"the {len(read)} points read in {pages} pages are not readings {oldest}..{readings}")
    print(f"{len(read)} points in {pages} pages")
    if history(port) != history(port, "?after=0"):
        fail("/api/history is not its first page")
    cases = [
        (oldest - 10, oldest, "after a point gone: from the oldest kept"),
        (readings, None, "after the newest: nothing"),
        (readings + 50, oldest, "after a number beyond the newest (another run's): from the oldest kept"),
    ]
    for after, first_number, what in cases:
        page = history(port, f"?after={after}")
        points = page["points"]
        if first_number is None:
            if points or page["last"] != readings or page["more"]:
                fail(f"{what}: {json.dumps(page)}")
        elif not points or points[0] != point(first_number):
            fail(f"{what}: the first point is {points[:1]}, not {point(first_number)}")
    for query in ["?after=x", "?after=-1", "?after=1e3", "?after=99999999999999999999999"]:
        try:
            history(port, query)
            fail(f"/api/history{query} was answered")
        except urllib.error.HTTPError as error:
            if error.code != 400:
                fail(f"/api/history{query} was answered with {error.code}, not 400")


if sys.argv[1] == "held":
    held(int(sys.argv[2]), int(sys.argv[3]))
else:
    paging(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
