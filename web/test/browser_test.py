#!/usr/bin/python3
"""The page in headless Chromium on loopback, against the native program.

Every module of tests/data's format folders rendered in the page (SIMD and plain builds) is
compared sample by sample with `gf1play FILE --render OUT.wav --seconds S`; a file the program
refuses must be refused by the page with the same message and cause. Then the AudioWorklet path
through an OfflineAudioContext, and a person's path: files picked and dropped, the keys, a
refused file, the voice view against the card's state at its frame (web_probe), the
ScriptProcessor fallback, and a screenshot while a song plays. Ends with
`browser: N passed, N failed`; the exit status is 1 on any failure. --figures adds the sizes,
page and first-sound times and render speeds (Chromium SIMD and plain against native).

Every process it starts (the server, chromedriver, Chromium, the native runs) ends before it does.
"""
import argparse
import concurrent.futures
import gzip
import json
import math
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

MODULE_ENDINGS = (".mod", ".dsm", ".s3m", ".stk", ".xm", ".it")
SPEED_SONGS = 6


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {what}{': ' + detail if detail else ''}", flush=True)
        return ok


def corpus(data):
    """Every module of the format folders (all of tests/data's folders but the golden files)."""
    songs = []
    for folder in sorted(os.listdir(data)):
        path = os.path.join(data, folder)
        if folder == "golden" or not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.lower().endswith(MODULE_ENDINGS):
                songs.append((folder, name))
    return songs


def wav_frames(path):
    """The data chunk of a WAV file, whatever chunks come before it."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at : at + 4], struct.unpack("<I", data[at + 4 : at + 8])[0]
        if tag == b"data":
            return data[at + 8 : at + 8 + size]
        at += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")


def run_native(gf1play, path, seconds, out):
    """The program's render and, when it refuses, its message (stdout) and cause (stderr)."""
    run = subprocess.run(
        [gf1play, path, "--render", out, "--seconds", str(seconds)],
        capture_output=True, text=True, check=False, timeout=600)
    prefix = f"gf1play: {path}: "
    causes = [line[len(prefix):] for line in run.stderr.splitlines() if line.startswith(prefix)]
    return run.returncode, run.stdout.strip(), causes[0] if causes else ""


def native_title(gf1play, path):
    run = subprocess.run([gf1play, "--info", path], capture_output=True, text=True, check=False)
    for line in run.stdout.splitlines():
        if line.startswith("title: "):
            title = line.split(": ", 1)[1]
            if title:
                return title
    return os.path.basename(path)


def short_mod():
    """A MOD titled "short" of one pattern at speed 1 and no samples: 64 ticks long."""
    header = b"short".ljust(20, b"\0") + bytes(31 * 30) + bytes([1, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    pattern[2:4] = bytes([0x0F, 0x01])  # row 0, channel 0: F01
    return header + bytes(pattern)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"the server did not listen on port {port}")


def start_browser(tmp):
    chromium = os.environ.get("GF1PLAY_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = os.environ.get("GF1PLAY_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium or not driver_path:
        raise RuntimeError("chromium and chromedriver are needed (scripts/install-deps)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                     "--disable-dev-shm-usage",  # a container's small /dev/shm would crash it
                     "--window-size=1280,1000", f"--user-data-dir={tempfile.mkdtemp(dir=tmp)}"]:
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    service = Service(driver_path)
    # It starts chromedriver, and stops it again when Chromium does not come up.
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_script_timeout(900)
    return driver, service


# Page scripts: each an async body run by execute_async_script; the last argument is the callback.
def page_call(driver, body, *args):
    script = (
        "const done = arguments[arguments.length - 1];"
        "const args = Array.from(arguments).slice(0, -1);"
        f"(async (...args) => {{ {body} }})(...args).then(done, (e) => done({{ error: String(e && e.stack || e) }}));"
    )
    result = driver.execute_async_script(script, *args)
    if isinstance(result, dict) and "error" in result:
        raise RuntimeError(result["error"])
    return result


RENDER_SONGS = """
const [flavour, songs, seconds, block] = args;
const { loadCard } = await import('./card.js');
const card = await loadCard(flavour);
const results = [];
for (const s of songs) {
  const bytes = new Uint8Array(await (await fetch(s.url)).arrayBuffer());
  const song = card.open(s.name, bytes);
  const r = { name: s.name, kernels: card.kernels };
  if (!song.failed) song.start(seconds, song.level(seconds));
  if (song.failed) {
    Object.assign(r, { refused: true, message: song.errorMessage, cause: song.errorCause });
    song.close();
    results.push(r);
    continue;
  }
  r.note = song.note;
  const pcm = new Int16Array(2 * song.totalFrames);
  let at = 0;
  for (;;) {
    const chunk = song.render(block);
    if (chunk.length === 0) break;
    pcm.set(chunk, at);
    at += chunk.length;
  }
  song.close();
  r.frames = at / 2;
  if (s.ref) {
    const ref = new Int16Array(await (await fetch(s.ref)).arrayBuffer());
    r.refFrames = ref.length / 2;
    r.differ = 0;
    r.first = -1;
    const limit = Math.min(ref.length, at);
    for (let i = 0; i < limit; ++i) {
      if (ref[i] !== pcm[i]) { if (r.first < 0) r.first = i; r.differ += 1; }
    }
  }
  results.push(r);
}
return results;
"""

OFFLINE_WORKLET = """
const [songs, seconds] = args;
const { loadCard } = await import('./card.js');
const { WorkletSink, Feeder } = await import('./output.js');
const card = await loadCard();
const results = [];
for (const s of songs) {
  const song = card.open(s.name, new Uint8Array(await (await fetch(s.url)).arrayBuffer()));
  song.start(seconds, song.level(seconds));
  const rateHz = song.rateHz;
  const frames = song.totalFrames;
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rateHz });
  const sink = await WorkletSink.create(context);
  const feeder = new Feeder(song, sink, Infinity);  // the live player's chunks, all of them
  feeder.fill();
  await sink.acknowledged();
  const buffer = await context.startRendering();
  sink.close();
  song.close();
  const ref = new Int16Array(await (await fetch(s.ref)).arrayBuffer());
  const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
  let differ = 0;
  for (let i = 0; i < frames; ++i) {
    if (left[i] !== ref[2 * i] / 32768 || right[i] !== ref[2 * i + 1] / 32768) differ += 1;
  }
  results.push({ name: s.name, rateHz, frames, differ, refFrames: ref.length / 2 });
}
return results;
"""

SPEED = """
const [flavour, songs] = args;
const { loadCard } = await import('./card.js');
const card = await loadCard(flavour);
const results = [];
for (const s of songs) {
  const bytes = new Uint8Array(await (await fetch(s.url)).arrayBuffer());
  let best = Infinity, frames = 0, rateHz = 0;
  for (let run = 0; run < 3; ++run) {
    const song = card.open(s.name, bytes);
    song.start(0, 128);
    const started = performance.now();
    while (song.render(4096).length > 0) {}
    best = Math.min(best, (performance.now() - started) / 1000);
    frames = song.frame; rateHz = song.rateHz;
    song.close();
  }
  results.push({ name: s.name, frames, rateHz, seconds: best });
}
return results;
"""

LIVE_STATE = """
const app = window.gf1app;
await app.ready;
const f = app.feeder;
return {
  title: document.querySelector('#title').textContent,
  status: document.querySelector('#status').textContent,
  time: document.querySelector('#time').textContent,
  state: document.querySelector('#state').textContent,
  message: document.querySelector('#message').hidden ? null : document.querySelector('#message').textContent,
  note: document.querySelector('#note').hidden ? null : document.querySelector('#note').textContent,
  played: f ? f.sink.played : -1,
  rateHz: app.output ? app.output.rateHz : 0,
  context: app.output ? app.output.context.state : null,
  sink: f ? f.sink.kind : null,
  stats: app.stats,
};
"""

VOICE_VIEW = """
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const caption = document.querySelector('#voices-caption');
const rows = Array.from(document.querySelectorAll('#voices tbody tr')).filter((r) => !r.hidden);
return {
  frame: Number(caption.dataset.frame),
  caption: caption.textContent,
  rows: rows.map((r) => Array.from(r.cells).map((c) => c.firstChild.textContent)),
};
"""

DROP = """
const [url, name] = args;
const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name));
document.querySelector('#drop').dispatchEvent(
  new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
return true;
"""


def wait_live(driver, ok, seconds=20):
    """The live state once ok(state) holds, or the last one seen."""
    deadline = time.monotonic() + seconds
    while True:
        state = page_call(driver, LIVE_STATE)
        if ok(state) or time.monotonic() > deadline:
            return state
        time.sleep(0.1)


def status_of(state):
    """The master volume and song position of the terminal's status line."""
    m = re.fullmatch(r"MVOL: (\d{3}) SP: (\d{3})/\d{3}", state["status"])
    return (int(m.group(1)), int(m.group(2))) if m else (-1, -1)


def elapsed_of(state):
    """The seconds of the page's "mm:ss / mm:ss"; -1 when it shows none."""
    m = re.fullmatch(r"(\d\d+):(\d\d) / \d\d+:\d\d", state["time"])
    return int(m.group(1)) * 60 + int(m.group(2)) if m else -1


def played_seconds(state):
    return state["played"] / state["rateHz"] if state["rateHz"] else 0


# The voice view's texts as web/page/voices.js makes them, from the native record.
def expected_voice(fields, number, rate_hz, names):
    (sample, control, frequency, volume, ramp_control, ramp_rate, ramp_start, ramp_end, pan,
     position, loop_start, loop_end) = fields
    moving = control & 3 == 0
    ramping = ramp_control & 3 == 0

    def db(v):
        return 20 * math.log10((256 + (v & 0xFF)) * 2 ** (v >> 8) / 2 ** 24)

    loop = "once"
    if control & 0x08:
        loop = "ping-pong" if control & 0x10 else "loop"
    name = names.get(str(sample), "")
    return {
        "voice": str(number),
        "sample": (f"{sample}{' (16-bit)' if control & 0x04 else ''}{' ' + name if name else ''}"
                   if sample > 0 else "–"),
        "hz": ((frequency >> 1) / 512 * rate_hz) if moving else "stopped",
        "volume": db(volume),
        "ramp": (("↓" if ramp_control & 0x40 else "↑"), db(ramp_start if ramp_control & 0x40 else ramp_end), ramp_rate) if ramping else "–",
        "pan": str(pan),
        "loop": f"{loop} {loop_start}–{loop_end}" if sample > 0 else loop,
        "position": str(position) if sample > 0 else "–",
    }


def shown_matches(expected, shown):
    """Exact texts, and the rounded numbers within their rounding."""
    columns = ["voice", "sample", "hz", "volume", "ramp", "pan", "loop", "position"]
    for column, text in zip(columns, shown):
        want = expected[column]
        if column == "hz" and not isinstance(want, str):
            m = re.fullmatch(r"(\d+) Hz", text)
            if not m or abs(int(m.group(1)) - want) > 0.5 + 1e-9:
                return f"{column}: {text!r} for {want}"
        elif column == "volume":
            m = re.fullmatch(r"(-?\d+\.\d) dB", text)
            if not m or abs(float(m.group(1)) - want) > 0.05 + 1e-9:
                return f"{column}: {text!r} for {want}"
        elif column == "ramp" and not isinstance(want, str):
            m = re.fullmatch(r"(.) (-?\d+\.\d) dB, rate (\d+)", text)
            if (not m or m.group(1) != want[0] or abs(float(m.group(2)) - want[1]) > 0.05 + 1e-9
                    or int(m.group(3)) != want[2]):
                return f"{column}: {text!r} for {want}"
        elif text != want:
            return f"{column}: {text!r} for {want!r}"
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root_dir = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default=os.path.join(root_dir, "build/web/site"))
    parser.add_argument("--gf1play", default=os.path.join(root_dir, "build/release-werror/player/gf1play"))
    parser.add_argument("--probe", default=os.path.join(root_dir, "build/release-werror/tests/web/web_probe"))
    parser.add_argument("--data", default=os.path.join(root_dir, "tests/data"))
    parser.add_argument("--seconds", type=float, default=20, help="how much of each song to compare")
    parser.add_argument("--screenshot", default=os.path.join(root_dir, "build/web/playing.png"))
    parser.add_argument("--figures", action="store_true")
    options = parser.parse_args()

    checks = Checks()
    songs = corpus(options.data)
    tmp = options.tmp = tempfile.mkdtemp(prefix="gf1web-browser-")
    try:
        # The site with the songs and the native references beside it, served from one folder.
        root = os.path.join(tmp, "root")
        os.makedirs(os.path.join(root, "ref"))
        for name in os.listdir(options.site):
            os.symlink(os.path.join(os.path.abspath(options.site), name), os.path.join(root, name))
        os.symlink(os.path.abspath(options.data), os.path.join(root, "data"))

        def reference(song):
            folder, name = song
            out = os.path.join(tmp, f"{folder}--{name}.wav")
            code, message, cause = run_native(options.gf1play, os.path.join(options.data, folder, name), options.seconds, out)
            entry = {"name": name, "url": f"data/{folder}/{name}"}
            if code == 0:
                with open(os.path.join(root, "ref", f"{folder}--{name}.pcm"), "wb") as f:
                    f.write(wav_frames(out))
                os.remove(out)
                entry["ref"] = f"ref/{folder}--{name}.pcm"
                entry["note"] = cause  # how the card holds a song that did not fit, or ""
            else:
                entry.update(refused=True, message=message, cause=cause)
            return entry

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            entries = list(pool.map(reference, songs))
        print(f"browser: {len(entries)} songs, {sum('ref' in e for e in entries)} rendered natively "
              f"({options.seconds:g} s each)", flush=True)

        port = free_port()
        server = subprocess.Popen(
            [sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1", "--directory", root],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_port(port)
            driver, service = start_browser(tmp)
            try:
                run_checks(driver, f"http://127.0.0.1:{port}", entries, options, checks)
            except Exception:  # the checks so far count, and this one fails
                checks.check(False, "the browser test ran to its end", traceback.format_exc())
            finally:
                driver.quit()
                service.stop()
        finally:
            server.terminate()
            server.wait(10)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"browser: {checks.passed} passed, {checks.failed} failed", flush=True)
    return 1 if checks.failed else 0


def run_checks(driver, base, entries, options, checks):
    driver.get(f"{base}/index.html")
    page_call(driver, "await window.gf1app.ready; return true;")
    seconds = options.seconds

    # Every song in both builds, in 4096-frame calls; in the SIMD build also in 128-frame ones
    # (one quantum of the worklet) for the first songs of each folder.
    for flavour in ["simd", "plain"]:
        results = page_call(driver, RENDER_SONGS, flavour, entries, seconds, 4096)
        for entry, r in zip(entries, results):
            what = f"{flavour} {entry['name']}"
            if entry.get("refused"):
                checks.check(r.get("refused") and r["message"] == entry["message"] and r["cause"] == entry["cause"],
                             f"{what} refused as the program refuses it",
                             f"page {r.get('message')!r} {r.get('cause')!r}, program {entry['message']!r} {entry['cause']!r}")
            else:
                checks.check(not r.get("refused") and r["frames"] == r["refFrames"] and r["differ"] == 0
                             and r["note"] == entry["note"],
                             f"{what} identical to the native render, with its note",
                             f"{r.get('frames')} frames against {r.get('refFrames')}, {r.get('differ')} samples differ "
                             f"from {r.get('first')}, note {r.get('note')!r} against {entry['note']!r} "
                             f"{r.get('cause', '')}")
        kernels = {r.get("kernels") for r in results}
        checks.check(kernels == {"SSE2" if flavour == "simd" else "plain"}, f"{flavour} build's kernels", str(kernels))
    firsts = {}
    for e in entries:
        folder = e["url"].split("/")[1]
        if "ref" in e and folder not in firsts:
            firsts[folder] = e
    quantum = page_call(driver, RENDER_SONGS, "simd", list(firsts.values()), seconds, 128)
    for r in quantum:
        checks.check(r["differ"] == 0 and r["frames"] == r["refFrames"], f"{r['name']} in 128-frame calls")

    # The worklet: the live player's chunks through an OfflineAudioContext, against ref / 32768.
    for r in page_call(driver, OFFLINE_WORKLET, list(firsts.values()), seconds):
        checks.check(r["differ"] == 0 and r["frames"] == r["refFrames"],
                     f"{r['name']} through the AudioWorklet offline at {r['rateHz']} Hz",
                     f"{r['differ']} of {r['frames']} frames differ")

    person(driver, base, entries, options, checks)
    if options.figures:
        figures(driver, base, entries, options)


def voice_view_matches(driver, options, song_path, checks):
    """With the page paused on the song, its voice view against web_probe's record of that frame;
    returns the native record."""
    view = page_call(driver, VOICE_VIEW)
    native = json.loads(subprocess.run([options.probe, "voices", song_path, str(view["frame"])],
                                       capture_output=True, text=True, check=True, timeout=120).stdout)
    name = os.path.basename(song_path)
    checks.check(len(view["rows"]) == native["count"] and view["caption"].startswith(f"{native['count']} voices at "),
                 f"{name}: the view shows the card's active voices", f"{len(view['rows'])} rows, {view['caption']}")
    wrong = [f"voice {n}: {problem}" for n, (fields, shown) in enumerate(zip(native["voices"], view["rows"]))
             if (problem := shown_matches(expected_voice(fields, n, native["rateHz"], native["names"]), shown))]
    sounding = sum(1 for fields in native["voices"] if fields[0] > 0)
    checks.check(not wrong and sounding > 0, f"{name}: the voice view at frame {view['frame']} is the card's state there",
                 "; ".join(wrong[:4]) or "no voice plays a sample")
    return native


def person(driver, base, entries, options, checks):
    data = os.path.abspath(options.data)
    played = [e for e in entries if "ref" in e]
    mods = [e for e in played if e["name"].endswith(".mod")]
    xms = [e for e in played if e["name"].endswith(".xm")] or played
    first, second = mods[0], mods[1]
    path = lambda e: os.path.join(data, e["url"][len("data/"):])

    # Two files picked at once: the first plays, with its title, place and time. Chromium has
    # WebAssembly SIMD, so the page's feature test takes the SIMD build.
    driver.get(f"{base}/index.html")
    page_call(driver, "await window.gf1app.ready; return true;")
    build = driver.find_element(By.ID, "build").text
    checks.check(build.startswith("WebAssembly SIMD build, SSE2 kernels"), "the page takes the SIMD build", build)
    driver.find_element(By.ID, "files").send_keys(path(first) + "\n" + path(second))
    state = wait_live(driver, lambda s: elapsed_of(s) >= 2)
    checks.check(state["title"] == native_title(options.gf1play, path(first)), "a picked file shows its title", state["title"])
    checks.check(state["context"] == "running" and state["sink"] == "AudioWorklet", "it plays through the AudioWorklet",
                 f"{state['context']} {state['sink']}")
    checks.check(elapsed_of(state) >= 2 and abs(elapsed_of(state) - played_seconds(state)) < 1.1,
                 "its elapsed time as mm:ss", f"{state['time']} at {played_seconds(state):.2f} s")
    checks.check(re.fullmatch(r"MVOL: \d{3} SP: \d{3}/\d{3}", state["status"]) is not None, "the status line", state["status"])
    before, wall = state["played"], time.monotonic()
    time.sleep(1)
    state = page_call(driver, LIVE_STATE)
    heard = (state["played"] - before) / state["rateHz"] / (time.monotonic() - wall)
    checks.check(0.7 < heard < 1.3, "the card's time follows the clock", f"{heard:.2f} s a second")

    os.makedirs(os.path.dirname(os.path.abspath(options.screenshot)), exist_ok=True)
    driver.save_screenshot(options.screenshot)

    # Paused, the view holds the card's state of one frame: the card's own at that frame (so
    # before any key changes the song).
    body = driver.find_element(By.TAG_NAME, "body")
    body.send_keys(" ")
    state = wait_live(driver, lambda s: s["state"] == "(paused)", 5)
    checks.check(state["state"] == "(paused)", "Space pauses", state["state"])
    voice_view_matches(driver, options, path(first), checks)

    # The keys, while the card stands still: + three times holds the volume three higher, Right
    # steps the position; both are heard once it goes on.
    card = "const s = window.gf1app.song; return [s.position, s.masterVolume];"
    position, volume = page_call(driver, card)
    body.send_keys("+++")
    body.send_keys(Keys.ARROW_RIGHT)
    after = page_call(driver, card)
    checks.check(after == [position + 1, min(255, volume + 3)], "+ and Right step the volume and the position",
                 f"{after} from {[position, volume]}")
    driver.find_element(By.XPATH, "//button[text()='Play']").click()
    state = wait_live(driver, lambda s: s["state"] == "AudioWorklet" and status_of(s)[0] == min(255, volume + 3)
                      and status_of(s)[1] >= position + 1, 5)
    checks.check(state["state"] == "AudioWorklet", "Play resumes", state["state"])
    checks.check(status_of(state)[0] == min(255, volume + 3) and status_of(state)[1] >= position + 1,
                 "the status line shows them", f"{state['status']} after {after}")

    # n and p: the next and previous file of the list.
    body.send_keys("n")
    state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(second)) and s["played"] > 0)
    checks.check(state["title"] == native_title(options.gf1play, path(second)), "n plays the next file", state["title"])
    body.send_keys("p")
    state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(first)) and s["played"] > 0)
    checks.check(state["title"] == native_title(options.gf1play, path(first)), "p plays the previous file", state["title"])

    # A dropped file plays; the time from the drop to its first sound is kept for the figures.
    # One with many voices, where the corpus has it.
    dropped = next((e for e in xms if e["name"] == "ri-li-data--jeu1.xm"), xms[0])
    page_call(driver, DROP, dropped["url"], dropped["name"])
    state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(dropped)) and played_seconds(s) >= 1)
    checks.check(state["title"] == native_title(options.gf1play, path(dropped)) and played_seconds(state) >= 1,
                 "a dropped file plays", f"{state['title']} {state['time']}")
    options.first_sound = state["stats"]
    shot_root, shot_ending = os.path.splitext(options.screenshot)
    driver.save_screenshot(f"{shot_root}-dropped{shot_ending}")

    # An S3M's sample names, which its own records hold, in the view as in --info.
    named = next((e for e in played if e["name"] == "bb--bb.s3m"), None)
    if checks.check(named is not None, "the corpus has bb.s3m"):
        driver.find_element(By.ID, "files").send_keys(path(named))
        state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(named)) and played_seconds(s) >= 2)
        body.send_keys(" ")
        wait_live(driver, lambda s: s["state"] == "(paused)", 5)
        native = voice_view_matches(driver, options, path(named), checks)
        checks.check(any(native["names"].values()), "bb.s3m: the view names the samples it plays", str(native["names"]))
        driver.save_screenshot(f"{shot_root}-named{shot_ending}")
        body.send_keys(" ")

    # A song the card holds reduced says so, as the terminal does on standard error; the next
    # one, which fits, says nothing.
    reduced = next((e for e in played if e["note"]), None)
    if checks.check(reduced is not None, "the corpus has a song the card holds reduced"):
        driver.find_element(By.ID, "files").send_keys(path(reduced) + "\n" + path(first))
        state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(reduced)) and s["played"] > 0)
        checks.check(state["note"] == f"{reduced['name']}: {reduced['note']}", "the page says how the card holds it",
                     f"{state['note']!r} for {reduced['note']!r}")
        driver.save_screenshot(f"{shot_root}-reduced{shot_ending}")
        body.send_keys("n")
        state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(first)) and s["played"] > 0)
        checks.check(state["note"] is None, "a song that fits has no note", repr(state["note"]))

    # A song that ends (64 rows at speed 1: 1.28 s) gives way to the next of the list.
    short = os.path.join(options.tmp, "short.mod")
    with open(short, "wb") as f:
        f.write(short_mod())
    driver.find_element(By.ID, "files").send_keys(short + "\n" + path(second))
    state = wait_live(driver, lambda s: s["title"] == "short" and s["played"] > 0, 5)
    checks.check(state["title"] == "short", "a short song plays", state["title"])
    started = time.monotonic()
    state = wait_live(driver, lambda s: s["title"] == native_title(options.gf1play, path(second)), 10)
    checks.check(state["title"] == native_title(options.gf1play, path(second)) and time.monotonic() - started > 0.8,
                 "at its end the next file plays", f"{state['title']} after {time.monotonic() - started:.1f} s")

    # A refused file: the page says what the program says (cut in its sample headers).
    broken = os.path.join(options.tmp, "broken.mod")
    with open(path(first), "rb") as f:
        head = f.read(600)
    with open(broken, "wb") as f:
        f.write(head)
    code, message, cause = run_native(options.gf1play, broken, 1, os.path.join(os.path.dirname(broken), "broken.wav"))
    driver.find_element(By.ID, "files").send_keys(os.path.abspath(broken))
    state = wait_live(driver, lambda s: s["message"] is not None)
    checks.check(code == 1 and state["message"] == f"{message}\nbroken.mod: {cause}", "a refused file shows its cause",
                 f"page {state['message']!r}, program {message!r} {cause!r}")
    os.remove(broken)

    # The fallback: the ScriptProcessor plays as well.
    driver.get(f"{base}/index.html?sink=script")
    page_call(driver, "await window.gf1app.ready; return true;")
    driver.find_element(By.ID, "files").send_keys(path(first))
    state = wait_live(driver, lambda s: played_seconds(s) >= 1)
    checks.check(state["sink"] == "ScriptProcessor" and played_seconds(state) >= 1, "the ScriptProcessor fallback plays",
                 f"{state['sink']} {state['time']}")


def figures(driver, base, entries, options):
    site = options.site
    for flavour in ["simd", "plain"]:
        for ending in ["wasm", "js"]:
            with open(os.path.join(site, f"gf1web-{flavour}.{ending}"), "rb") as f:
                data = f.read()
            print(f"figure: gf1web-{flavour}.{ending}: {len(data)} bytes, {len(gzip.compress(data, 9))} gzipped")
    ready = []
    for _ in range(5):
        driver.get(f"{base}/index.html")
        ready.append(page_call(driver, "await window.gf1app.ready; return [performance.now(), window.gf1app.card.loadMs];"))
    print("figure: page ready (ms after navigation; card load): " + ", ".join(f"{a:.0f} ({b:.0f})" for a, b in ready))
    stats = getattr(options, "first_sound", None) or {}
    if "firstSoundMs" in stats:
        print(f"figure: first sound {stats['firstSoundMs']:.0f} ms after the drop (reading "
              f"{stats['read'] - stats['added']:.0f} ms, loading {stats['openMs']:.0f} ms, level pass "
              f"{stats['levelMs']:.0f} ms, first chunk out at {stats['startedMs']:.0f} ms)")
    played = [e for e in entries if "ref" in e]
    step = max(1, len(played) // SPEED_SONGS)
    chosen = played[::step][:SPEED_SONGS]
    paths = [os.path.join(os.path.abspath(options.data), e["url"][len("data/"):]) for e in chosen]
    def native_speed(*flags):
        lines = subprocess.run([options.probe, "speed", *flags, *paths], capture_output=True, text=True,
                               check=True).stdout.split("\n")
        return {line.split()[0]: float(line.split()[2]) for line in lines if line}
    native_seconds = native_speed()
    sse2_seconds = native_speed("--sse2")
    totals = {"native": [0, 0], "native SSE2": [0, 0]}
    for flavour in ["simd", "plain"]:
        totals[flavour] = [0, 0]
        for r in page_call(driver, SPEED, flavour, chosen):
            song_seconds = r["frames"] / r["rateHz"]
            print(f"figure: {flavour} {r['name']}: {song_seconds / r['seconds']:.0f}x real time "
                  f"(native {song_seconds / native_seconds[r['name']]:.0f}x)")
            totals[flavour][0] += song_seconds
            totals[flavour][1] += r["seconds"]
            if flavour == "simd":
                totals["native"][0] += song_seconds
                totals["native"][1] += native_seconds[r["name"]]
                totals["native SSE2"][0] += song_seconds
                totals["native SSE2"][1] += sse2_seconds[r["name"]]
    for what, (song_seconds, render_seconds) in totals.items():
        print(f"figure: render speed {what}: {song_seconds / render_seconds:.0f}x real time over {len(chosen)} songs")


if __name__ == "__main__":
    sys.exit(main())
