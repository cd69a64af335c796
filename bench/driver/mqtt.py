"""Publishing to an MQTT broker: the console's TCP intake with publishing off,
on to a real Mosquitto, and on to a broker that never confirms; the delay from
a report to a subscriber; the rate of a backlog through one broker."""

import json
import os
import pwd
import random
import selectors
import shutil
import socket
import subprocess
import threading
import time

from driver.figures import (Figure, Section, console_run, loss_text, median, ms, per_second, percentile, ratio,
                            sim_line, stop_group, us, verdict)
from driver.peers import (NAT_SOURCE_CAP, BenchError, Console, accepts_connections, count_lines, free_port,
                          prepare_workdir, settings_file, wait_until)

PREFIX = "bench"


class HelperProcess:
    """A program started in a session of its own (self.process); leaving the
    with block ends it with everything it started."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        stop_group(self.process)


class Mosquitto(HelperProcess):
    """A Mosquitto broker of its own on a free loopback port."""

    def __init__(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        self.port = free_port("tcp")
        config = folder / "mosquitto.conf"
        config.write_text(f"listener {self.port} 127.0.0.1\nallow_anonymous true\npersistence false\n"
                          "max_queued_messages 1000000\nset_tcp_nodelay true\n"
                          f"user {pwd.getpwuid(os.geteuid()).pw_name}\n"  # stay who we are, even as root
                          f"log_dest file {folder / 'mosquitto.log'}\n")
        self.process = subprocess.Popen(["/usr/sbin/mosquitto", "-c", str(config)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

        def listening():
            if self.process.poll() is not None:
                raise BenchError(f"mosquitto ended at start ({self.process.returncode})")
            return accepts_connections(self.port)

        wait_until(listening, 15, "mosquitto to listen")

    @property
    def url(self):
        return f"mqtt://127.0.0.1:{self.port}/{PREFIX}"


class SilentBroker:
    """Accepts every connection (CONNACK) and from then on reads and drops
    whatever comes: not one message is ever confirmed."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.closing = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"mqtt://127.0.0.1:{self.port}/{PREFIX}"

    def _serve(self):
        with selectors.DefaultSelector() as selector:
            selector.register(self.server, selectors.EVENT_READ)
            while not self.closing.is_set():
                for key, _ in selector.select(0.2):
                    if key.fileobj is self.server:
                        connection, _ = self.server.accept()
                        selector.register(connection, selectors.EVENT_READ, {"accepted": False})
                        continue
                    try:
                        data = key.fileobj.recv(1 << 16)
                    except OSError:
                        data = b""
                    if not data:
                        selector.unregister(key.fileobj)
                        key.fileobj.close()
                    elif not key.data["accepted"]:
                        key.data["accepted"] = True
                        key.fileobj.sendall(b"\x20\x02\x00\x00")  # CONNACK: accepted
            for key in list(selector.get_map().values()):
                key.fileobj.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.closing.set()
        self.thread.join()


class Subscriber(HelperProcess):
    """mosquitto_sub on <prefix>/events at QoS 1, each message on a line of its
    own behind the time it arrived (Unix time with nanoseconds)."""

    def __init__(self, broker, path):
        self.path = path
        with open(path, "wb") as out:
            self.process = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-q", "1",
                                             "-t", f"{PREFIX}/events", "-F", "%U %p"], stdout=out,
                                            stderr=subprocess.DEVNULL, start_new_session=True)
        # Subscribed once a message of our own comes back.
        def probe_arrived():
            subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-q", "1", "-t",
                            f"{PREFIX}/events", "-m", "probe"], check=True, timeout=10)
            return b" probe\n" in path.read_bytes()

        wait_until(probe_arrived, 15, "the subscriber to subscribe")

    def events(self):
        """(arrival time, payload) of each event received so far."""
        received = []
        for line in self.path.read_bytes().decode("utf-8", "replace").splitlines():
            stamp, _, payload = line.partition(" ")
            if payload != "probe":
                received.append((float(stamp), payload))
        return received


def report_delays(tools, folder, reports):
    """One panel sends a report at a random moment every 0 to 20 ms after the
    last answer; returns, per report, the seconds from its leaving the panel
    (before its journal line) to a subscriber having it, and from its ACK
    (after the line) to the subscriber."""
    workdir = prepare_workdir(folder)
    tcp_port = free_port("tcp")
    settings = settings_file(folder.parent / f"{folder.name}.ini", tcp_port, free_port("udp"),
                             source_cap=NAT_SOURCE_CAP)
    with Mosquitto(folder.parent / f"{folder.name}-broker") as broker, \
            Subscriber(broker, folder.parent / f"{folder.name}.sub") as subscriber, \
            Console(tools.console, workdir, settings, ["--mqtt", broker.url]):
        sent, answered = {}, {}
        with socket.create_connection(("127.0.0.1", tcp_port), timeout=10) as panel:
            panel.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            for serial in range(reports):
                account, zone = 1000 + serial % 300, serial % 1000  # unique for up to 3,000 reports
                key = f"{account:04d}->E130->01->{zone:03d}"
                sent[key] = time.time()
                panel.sendall(f"5010 18{account:04d}E13001{zone:03d}\x14".encode())
                if panel.recv(1) != b"\x06":
                    raise BenchError(f"report {serial} was not acknowledged")
                answered[key] = time.time()
                time.sleep(random.uniform(0, 0.02))
        wait_until(lambda: len(subscriber.events()) >= reports, 60, f"{reports} events at the subscriber")
        from_report, from_ack = [], []
        for arrived, payload in subscriber.events():
            key = json.loads(payload)["line"][23:]  # behind "dd.mm.yy hh:mm:ss TCP: "
            if key not in sent:
                raise BenchError(f"an event the panel did not send: {payload[:120]}")
            from_report.append(arrived - sent[key])
            from_ack.append(arrived - answered[key])
    shutil.rmtree(folder)
    return from_report, from_ack


def backlog_rate(tools, folder, lines):
    """A console starts with lines unpublished journal lines and a subscriber
    waiting: lines per second from the first event at the subscriber to the last."""
    workdir = prepare_workdir(folder, lines)
    settings = settings_file(folder.parent / f"{folder.name}.ini")
    with Mosquitto(folder.parent / f"{folder.name}-broker") as broker, \
            Subscriber(broker, folder.parent / f"{folder.name}.sub") as subscriber, \
            Console(tools.console, workdir, settings, ["--mqtt", broker.url]):
        # Counted twice a second (probes too) and read whole at the end: reading
        # the subscriber's output must not take the CPU the console needs.
        deadline = time.monotonic() + 300
        while count_lines(subscriber.path) < lines:
            if time.monotonic() > deadline:
                raise BenchError(f"gave up waiting for {lines} backlog events at the subscriber")
            time.sleep(0.5)
        wait_until(lambda: len(subscriber.events()) >= lines, 30, f"{lines} backlog events at the subscriber")
        times = [arrived for arrived, _ in subscriber.events()]
    shutil.rmtree(folder)
    return (len(times) - 1) / (times[-1] - times[0])


def mqtt_publishing(tools, runs, reports, connections, delayed, backlog):
    section = Section(f"10. MQTT: {connections} connections, {reports:,} reports, publishing off, on to Mosquitto, "
                      f"and on to a broker that never confirms (median of {runs}); {delayed:,} single reports to a "
                      f"subscriber; a {backlog:,}-line backlog")
    loads = ["off", "Mosquitto", "never confirms"]
    results = {load: [] for load in loads}
    for run in range(runs):
        for load in loads:
            folder = tools.temp / f"mqtt-{loads.index(load)}-{run}"
            if load == "off":
                summary = console_run(tools, folder, "tcp", reports, connections)
            elif load == "Mosquitto":
                with Mosquitto(tools.temp / f"mqtt-broker-{run}") as broker:
                    summary = console_run(tools, folder, "tcp", reports, connections,
                                          console_args=["--mqtt", broker.url])
            else:
                with SilentBroker() as broker:
                    summary = console_run(tools, folder, "tcp", reports, connections,
                                          console_args=["--mqtt", broker.url])
            results[load].append(summary)
            section.details.append(sim_line(f"publishing {load}, run {run + 1}", summary, loss_text(summary)))

    def cpu(load):
        return median([r.get("cpu_us") for r in results[load]])

    def p50(load):
        return median([r["latency_ms"]["p50"] for r in results[load]])

    def rate(load):
        return median([r["replies_per_s"] for r in results[load]])

    section.figures.append(Figure("publishing off: reports/s, ACK p50, CPU per report",
                                  f"{per_second(rate('off'))}, {ms(p50('off'))}, {us(cpu('off'))}"))
    for load in loads[1:]:
        section.figures += [
            Figure(f"on, {load}: server CPU per report", us(cpu(load)), us(cpu("off")),
                   f"{ratio(cpu(load), cpu('off')):.2f}x", "<= 1.2x", verdict(cpu(load) <= 1.2 * cpu("off"))),
            Figure(f"on, {load}: ACK p50", ms(p50(load)), ms(p50("off")), f"{ratio(p50(load), p50('off')):.2f}x",
                   "<= 1.3x (noise)", verdict(p50(load) <= 1.3 * p50("off"))),
        ]
    lost = sum(r["unanswered"] + r["connections_failed"] + r["dropped"] for load in loads for r in results[load])
    section.figures.append(Figure("unanswered or dropped (all runs)", str(lost), target="0", verdict=verdict(lost == 0)))

    from_report, from_ack = report_delays(tools, tools.temp / "mqtt-delay", delayed)
    section.details.append("report -> subscriber, ms: median {:.2f}, p99 {:.2f}, max {:.2f}; ACK -> subscriber, ms: "
                           "median {:.2f}, p99 {:.2f}".format(
                               *(1000 * v for v in (median(from_report), percentile(from_report, 0.99),
                                                    max(from_report), median(from_ack), percentile(from_ack, 0.99)))))
    section.figures += [
        Figure("report sent -> subscriber has its event, median", ms(1000 * median(from_report)),
               ratio=f"p99 {ms(1000 * percentile(from_report, 0.99))}"),
        Figure("panel's ACK -> subscriber has its event, median", ms(1000 * median(from_ack)),
               ratio=f"p99 {ms(1000 * percentile(from_ack, 0.99))}"),
    ]
    lines_per_s = backlog_rate(tools, tools.temp / "mqtt-backlog", backlog)
    section.details.append(f"backlog of {backlog:,} journal lines: {lines_per_s:,.0f} events/s at the subscriber")
    section.figures.append(Figure("backlog: journal -> broker -> subscriber, QoS 1", per_second(lines_per_s)))
    return section
