// The page: a list of dropped or picked modules played in turn through the card, the keys of the
// terminal program, the song's place and time, the card's voices and the song's details.
import { loadCard } from "./card.js";
import { createSink, Feeder } from "./output.js";
import { VoiceView } from "./voices.js";

// How far the card renders ahead of what is heard: the keys act this much later.
const AHEAD_SECONDS = 0.2;
const SAFETY_FILL_MS = 100; // a refill even when the audio thread's messages stall
const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock"]);

const params = new URLSearchParams(location.search);
const $ = (selector) => document.querySelector(selector);

function twoDigits(n) {
  return String(n).padStart(2, "0");
}
// "mm:ss"; minutes go on past 59, as the terminal's clock does.
export function clock(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  return `${twoDigits(Math.floor(whole / 60))}:${twoDigits(whole % 60)}`;
}
function threeDigits(n) {
  return String(n).padStart(3, "0");
}

class App {
  constructor() {
    this.files = []; // { name, bytes, failed }
    this.at = -1;
    this.song = null;
    this.feeder = null;
    this.output = null; // { context, rateHz }
    this.paused = false;
    this.generation = 0; // a later play abandons an earlier one still waiting
    this.names = new Map();
    this.stats = {};
    this.view = new VoiceView($("#voices"), $("#voices-caption"));
    this.preferScript = params.get("sink") === "script";
  }

  async init() {
    this.card = await loadCard(params.get("build"));
    $("#build").textContent =
      `${this.card.flavour === "simd" ? "WebAssembly SIMD" : "plain WebAssembly"} build, ` +
      `${this.card.kernels} kernels, ready in ${this.card.loadMs.toFixed(0)} ms`;
    $("#formats").textContent = this.card.formats;
    const input = $("#files");
    input.addEventListener("change", () => {
      this.add(input.files);
      input.value = "";
      input.blur(); // Space is the pause key, not a second click

    });
    const drop = $("#drop");
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      drop.classList.add("over");
    });
    document.addEventListener("dragleave", () => drop.classList.remove("over"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      drop.classList.remove("over");
      if (event.dataTransfer && event.dataTransfer.files.length > 0) this.add(event.dataTransfer.files);
    });
    $("#play").addEventListener("click", (event) => {
      event.currentTarget.blur();
      this.playButton();
    });
    document.addEventListener("keydown", (event) => this.key(event));
    setInterval(() => this.feed(), SAFETY_FILL_MS);
    const draw = () => {
      this.draw();
      requestAnimationFrame(draw);
    };
    requestAnimationFrame(draw);
  }

  // Files from the input or a drop: read, added to the list, the first of them played.
  async add(fileList) {
    this.stats = { added: performance.now() };
    // The new files play at once; the song that played is not heard while they are read.
    this.generation += 1;
    this.stopSong();
    $("#message").hidden = true;
    const first = this.files.length;
    for (const file of Array.from(fileList)) {
      this.files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    }
    this.stats.read = performance.now();
    if (this.files.length > first) await this.play(first);
  }

  async play(index) {
    const generation = ++this.generation;
    this.stopSong();
    this.at = index;
    this.paused = false;
    $("#note").hidden = true;
    this.showList();
    const file = this.files[index];
    let song;
    try {
      const opening = performance.now();
      song = this.card.open(file.name, file.bytes);
      this.stats.openMs = performance.now() - opening;
      if (!song.failed) {
        const levelling = performance.now();
        const volume = song.level(0);
        this.stats.levelMs = performance.now() - levelling;
        song.start(0, volume);
      }
    } catch (error) {
      await this.cardStopped(error);
      return this.afterFailure(index, generation);
    }
    if (song.failed) {
      this.fail(file, song.errorMessage, song.errorCause);
      song.close();
      return this.afterFailure(index, generation);
    }
    file.failed = null;
    const rateHz = song.rateHz;
    let context;
    try {
      context = await this.contextAt(rateHz);
    } catch (error) {
      this.fail(file, "", `no sound output at the card's rate of ${rateHz} Hz (${error})`);
      song.close();
      return;
    }
    const sink = await createSink(context, this.preferScript);
    if (generation !== this.generation) {
      sink.close();
      song.close();
      return;
    }
    this.song = song;
    this.names = new Map();
    this.feeder = new Feeder(song, sink, Math.round(AHEAD_SECONDS * rateHz));
    // The first song of what was added keeps the times to its first sound.
    if (this.stats.firstSoundMs === undefined) this.feeder.stats = this.stats;
    sink.onplayed = () => this.feed();
    this.feeder.fill();
    this.stats.startedMs = performance.now() - this.stats.added;
    this.showSong();
  }

  // The next file plays after a failure, as in the terminal; the message stays.
  afterFailure(index, generation) {
    if (generation === this.generation && index + 1 < this.files.length) return this.play(index + 1);
    this.showList();
    return undefined;
  }

  // A failed allocation ends the card's instance (WebAssembly aborts): nothing of it is touched
  // again, the file's entry says why, and a new instance takes the next file.
  async cardStopped(error) {
    if (this.feeder) this.feeder.sink.close();
    this.feeder = null;
    this.song = null;
    this.fail(this.files[this.at], /memory/i.test(String(error)) ? "Not enough system memory" : "",
      `the card stopped (${error})`);
    this.card = await loadCard(this.card.flavour);
  }

  fail(file, message, cause) {
    file.failed = cause;
    const text = `${message ? `${message}\n` : ""}${file.name}: ${cause}`;
    const box = $("#message");
    box.textContent = text;
    box.hidden = false;
  }

  // One context per card rate (it follows the voice count), reused while the rate stays.
  async contextAt(rateHz) {
    if (this.output && this.output.rateHz === rateHz) return this.output.context;
    if (this.output) await this.output.context.close();
    this.output = null;
    const context = new AudioContext({ sampleRate: rateHz, latencyHint: "interactive" });
    this.output = { context, rateHz };
    return context;
  }

  stopSong() {
    if (this.feeder) this.feeder.sink.close();
    if (this.song) this.song.close();
    this.feeder = null;
    this.song = null;
  }

  feed() {
    const feeder = this.feeder;
    if (!feeder) return;
    try {
      feeder.fill();
    } catch (error) {
      const generation = ++this.generation;
      this.cardStopped(error).then(() => this.afterFailure(this.at, generation));
      return;
    }
    if (feeder.stats && feeder.sink.played > 0) {
      feeder.stats.firstSoundMs = performance.now() - feeder.stats.added;
      feeder.stats = null;
    }
    if (feeder.ended && !this.paused) {
      this.feeder = null;
      if (this.at + 1 < this.files.length) this.play(this.at + 1);
      else this.showList();
    }
  }

  setPaused(on) {
    if (!this.feeder) return;
    this.paused = on;
    this.feeder.sink.pause(on);
  }

  playButton() {
    if (this.output && this.output.context.state !== "running") this.output.context.resume();
    if (this.feeder) {
      this.setPaused(false);
    } else if (this.files.length > 0) {
      this.play(Math.max(this.at, 0));
    } else {
      $("#files").click();
    }
  }

  // The terminal's keys; + and - hold their volume against the song's own until another key.
  key(event) {
    // A modifier alone is no key to the terminal either (Shift comes before a typed +).
    if (event.ctrlKey || event.metaKey || event.altKey || MODIFIERS.has(event.key)) return;
    const song = this.song;
    const feeder = this.feeder;
    let handled = true;
    const stepVolume = (step) => {
      if (!feeder) return;
      feeder.keyVolume = Math.min(255, Math.max(0, feeder.keyVolume + step));
      feeder.holdVolume = true;
      song.masterVolume = feeder.keyVolume;
    };
    switch (event.key) {
      case " ": this.setPaused(!this.paused); break;
      case "+": case "=": stepVolume(1); break;
      case "-": case "_": stepVolume(-1); break;
      case "ArrowLeft": if (song) song.stepPosition(-1); break;
      case "ArrowRight": if (song) song.stepPosition(1); break;
      case "n": if (this.at + 1 < this.files.length) this.play(this.at + 1); break;
      case "p": if (this.at > 0) this.play(this.at - 1); break;
      case "Escape": case "q": this.generation += 1; this.stopSong(); this.showList(); break;
      default: handled = false;
    }
    if (handled) event.preventDefault();
    if (feeder && !["+", "=", "-", "_"].includes(event.key)) feeder.holdVolume = false;
  }

  sampleName(sample) {
    if (!this.names.has(sample)) this.names.set(sample, this.song ? this.song.sampleName(sample) : "");
    return this.names.get(sample);
  }

  showSong() {
    const song = this.song;
    // What the terminal says on standard error once the card holds the song.
    const note = song.note;
    $("#note").textContent = note ? `${song.name}: ${note}` : "";
    $("#note").hidden = !note;
    $("#title").textContent = song.title;
    document.title = `${song.title} – gf1play`;
    $("#info").textContent = song.info;
    this.showList();
  }

  showList() {
    const list = $("#list");
    list.replaceChildren(...this.files.map((file, index) => {
      const item = document.createElement("li");
      item.textContent = file.failed ? `${file.name} (${file.failed})` : file.name;
      item.classList.toggle("current", index === this.at && this.feeder !== null);
      item.classList.toggle("failed", Boolean(file.failed));
      item.addEventListener("click", () => this.play(index));
      return item;
    }));
  }

  draw() {
    const feeder = this.feeder;
    const state = feeder ? feeder.heardState() : null;
    if (!feeder || !state) {
      $("#state").textContent = this.files.length > 0 && !feeder ? "stopped" : "";
      return;
    }
    const rateHz = this.output.rateHz;
    $("#status").textContent =
      `MVOL: ${threeDigits(state.volume)} SP: ${threeDigits(state.position)}/${threeDigits(state.songLength)}`;
    $("#row").textContent = `row ${twoDigits(state.row)}`;
    $("#time").textContent =
      `${clock(feeder.sink.played / rateHz)} / ${clock(this.song.totalFrames / rateHz)}`;
    const context = this.output.context;
    $("#state").textContent = context.state !== "running"
      ? "press Play to start the sound"
      : this.paused ? "(paused)" : `${feeder.sink.kind}`;
    this.view.show(state, (sample) => this.sampleName(sample));
  }
}

const app = new App();
window.gf1app = app;
app.ready = app.init();
