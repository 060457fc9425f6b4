"""A KORVELIN.csv of 400 days as the program writes it, a line every ten minutes in the local zone,
ending two hours before NOW, with a day without lines from three to two days before its end:
    /usr/bin/python3 generated_history.py PATH NOW
The readings swing once a day and once a week, in sixteenths of a degree as a sensor gives them.
"""
import math
import sys
import time

STEP = 600
DAYS = 400


def last_instant(now):
    return (now - 2 * 3600) // STEP * STEP


def gap(now):
    """The instants of the last line before the day without lines and of the first after it."""
    last = last_instant(now)
    return last - 3 * 86400, last - 2 * 86400


def readings(now):
    """[(instant, text)] of every line, oldest first."""
    last = last_instant(now)
    before, after = gap(now)
    lines = []
    for instant in range(last - DAYS * 86400, last + 1, STEP):
        if before < instant < after:
            continue
        degrees = 21 + 3 * math.sin(2 * math.pi * instant / 86400) + 0.8 * math.sin(2 * math.pi * instant / (7 * 86400))
        lines.append((instant, f"{round(degrees * 16) / 16:.2f}"))
    return lines


def write(path, now):
    with open(path, "w", newline="") as file:
        for instant, text in readings(now):
            file.write(time.strftime("%d.%m.%Y, %H:%M:%S", time.localtime(instant)) + ", " + text + "\r\n")


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]))
