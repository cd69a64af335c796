#!/usr/bin/env python3
"""jvanovost/dc09_spt, a DC-09 dialler written by others, run whole against a
DC-09 receiver on 127.0.0.1:PORT: its queue, send and poll threads, its own
message numbers, pads, time stamps, answer checks and retries.

Usage: dc09_spt_dialler.py DC09_SPT_DIR PORT [RESTART_SECONDS]

Accounts: 5555 plain over TCP, 1234 AES-128 over UDP, 4321 AES-256 over TCP
(keys below). Prints one JSON object: the report lines every acknowledged
event must give ("ACCT->QCCC->GG->ZZZ", in the order sent per dialler), the
links sent, and what each dialler says of itself. A message the receiver does
not acknowledge is retried by the dialler for ever: the run then times out.
"""
import json
import socket
import sys
import time

spt_dir, port = sys.argv[1], int(sys.argv[2])
restart_after = float(sys.argv[3]) if len(sys.argv) > 3 else 22.0
sys.path.insert(0, spt_dir)

from dc09_spt import dc09_spt  # noqa: E402  (from the checkout given)
from dc09_spt.msg.dc03_msg import dc03_msg  # noqa: E402
from dc09_spt.msg.dc05_msg import dc05_msg  # noqa: E402
from dc09_spt.msg.dc09_msg import dc09_msg  # noqa: E402

KEY128 = bytes.fromhex("2B7E151628AED2A6ABF7158809CF4F3C")
KEY256 = bytes.fromhex("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4")
DIALLERS = [("5555", None, "TCP"), ("1234", KEY128, "UDP"), ("4321", KEY256, "TCP")]

# What each message is sent as, and the report line the console must journal for it.
EVENTS = [
    ("SIA-DCS", {"code": "BA", "zone": 3, "area": 2}, "E130->02->003"),
    ("SIA-DCS", {"code": "BR", "zone": 3, "area": 2}, "R130->02->003"),
    ("SIA-DCS", {"area": 1, "areaname": "Hall", "code": "OP", "user": 14, "username": "Jan",
                 "text": "Opened", "time": "now"}, "E401->01->014"),
    ("SIA-DCS", {"code": "FA", "zone": 12, "area": 1}, "E110->01->012"),
    ("ADM-CID", {"code": 130, "q": 1, "zone": 5, "area": 1}, "E130->01->005"),
    ("ADM-CID", {"code": 401, "q": 3, "zone": 7, "area": 1}, "R401->01->007"),
    ("ADM-CID", {"code": 383, "q": 1, "zone": 9, "area": 1}, "E383->01->009"),
]


def run_diallers(label):
    """Every dialler sends every event and polls; returns the lines expected."""
    spts = []
    expected = []
    for account, key, kind in DIALLERS:
        spt = dc09_spt.dc09_spt(account)
        spt.set_path("main", "primary", "127.0.0.1", port, account=account, key=key, type=kind)
        spt.start_poll(2)
        for token, params, line in EVENTS:
            spt.send_msg(token, params)
            expected.append(account + "->" + line)
        spts.append(spt)
    deadline = time.monotonic() + 60
    while any(s.state()["msgs queued"] for s in spts) and time.monotonic() < deadline:
        time.sleep(0.1)
    time.sleep(3)  # a poll or two on every path
    states = {}
    for (account, _, kind), spt in zip(DIALLERS, spts):
        spt.stop_poll()
        states[f"{label} {account} {kind}"] = {"queued": spt.state()["msgs queued"], "connected": spt.isConnected()}
    return expected, states


def exchange(block, kind):
    """One block as the dialler frames it, its answer as the dialler reads it."""
    if kind == "UDP":
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(5)
            s.sendto(block.encode(), ("127.0.0.1", port))
            return s.recv(1024).decode()
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(block.encode())
        return s.recv(1024).decode()


def verification_and_retries():
    """dc09_spt's extra-data builder returns nothing, so its block builder is fed the
    [V...] block directly; a block sent twice and one built anew (new pad and stamp)
    for the same number are retries."""
    expected, answers, links = [], [], []
    link = "https://verify.example/alarm/1234/photo.jpg"
    message = dc09_msg("1234", KEY128)
    payload = dc03_msg.dc03event("1234", {"code": "BA", "zone": 21, "area": 3}) + "[V" + link + "]"
    block = message.dc09block(77, "SIA-DCS", payload)
    for attempt in (block, block, message.dc09block(77, "SIA-DCS", payload)):
        answers.append(message.dc09answer(77, exchange(attempt, "UDP"))[0])
    expected.append("1234->E130->03->021")
    links.append(link)
    plain = dc09_msg("5555")
    cid = dc05_msg.dc05event("5555", {"code": 602, "q": 1, "zone": 0, "area": 0})
    block = plain.dc09block(78, "ADM-CID", cid)
    for _ in range(2):
        answers.append(plain.dc09answer(78, exchange(block, "TCP"))[0])
    expected.append("5555->E602->00->000")
    return expected, answers, links


first, states = run_diallers("first")
extra, answers, links = verification_and_retries()
# The diallers restart: their numbers begin at 1 again, for the same events.
time.sleep(restart_after)
again, restarted = run_diallers("restarted")
states.update(restarted)
print(json.dumps({"lines": first + extra + again, "links": links, "answers": answers, "diallers": states}))
