// Where the card's frames go: an AudioWorklet that plays the chunks the page rendered, or a
// ScriptProcessor where the browser has no worklet; and the feeder that renders a little ahead
// of what was played, keeping the card's voice state of each chunk with the frame it ends on.

export const LIVE_CHUNK_FRAMES = 1024;

// Chunks go to the audio thread whole; it says what it played and what it received.
export class WorkletSink {
  static async create(context, base = ".") {
    // Once per context: a second addModule would register the processor again.
    if (!context.gf1Worklet) context.gf1Worklet = context.audioWorklet.addModule(`${base}/worklet.js`);
    await context.gf1Worklet;
    const node = new AudioWorkletNode(context, "gf1-sink", {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
    });
    node.connect(context.destination);
    return new WorkletSink(context, node);
  }

  constructor(context, node) {
    this.kind = "AudioWorklet";
    this.context = context;
    this.node = node;
    this.played = 0;
    this.received = 0;
    this.pushed = 0;
    this.onplayed = () => {};
    this.waiting = [];
    node.port.onmessage = (event) => {
      const message = event.data;
      if (message.played !== undefined) this.played = message.played;
      if (message.received !== undefined) {
        this.received = message.received;
        this.waiting = this.waiting.filter((w) => (w.count <= this.received ? (w.resolve(), false) : true));
      }
      this.onplayed();
    };
  }

  push(left, right) {
    this.pushed += 1;
    this.node.port.postMessage({ left, right }, [left.buffer, right.buffer]);
  }
  pause(on) {
    this.node.port.postMessage({ paused: on });
  }
  // Resolves once the audio thread holds every chunk pushed so far.
  acknowledged() {
    const count = this.pushed;
    if (this.received >= count) return Promise.resolve();
    return new Promise((resolve) => this.waiting.push({ count, resolve }));
  }
  close() {
    this.node.port.onmessage = null;
    this.node.disconnect();
  }
}

// The fallback: the page's thread copies the chunks into the processor's buffers itself.
export class ScriptSink {
  static async create(context) {
    return new ScriptSink(context);
  }

  constructor(context) {
    this.kind = "ScriptProcessor";
    this.context = context;
    this.queue = [];
    this.offset = 0;
    this.played = 0;
    this.paused = false;
    this.onplayed = () => {};
    this.node = context.createScriptProcessor(2048, 0, 2);
    this.node.onaudioprocess = (event) => this.fill(event.outputBuffer);
    this.node.connect(context.destination);
  }

  fill(buffer) {
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    let at = 0;
    while (!this.paused && at < left.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      const take = Math.min(left.length - at, chunk.left.length - this.offset);
      left.set(chunk.left.subarray(this.offset, this.offset + take), at);
      right.set(chunk.right.subarray(this.offset, this.offset + take), at);
      at += take;
      this.offset += take;
      if (this.offset === chunk.left.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    left.fill(0, at);
    right.fill(0, at);
    this.played += at;
    this.onplayed();
  }

  push(left, right) {
    this.queue.push({ left, right });
  }
  pause(on) {
    this.paused = on;
  }
  acknowledged() {
    return Promise.resolve();
  }
  close() {
    this.node.onaudioprocess = null;
    this.node.disconnect();
  }
}

// A sink on `context`: the worklet where there is one, unless the ScriptProcessor is asked for.
export async function createSink(context, preferScript = false) {
  if (!preferScript && context.audioWorklet) {
    try {
      return await WorkletSink.create(context);
    } catch (error) {
      console.warn("gf1play: no AudioWorklet, falling back to a ScriptProcessor:", error);
    }
  }
  return ScriptSink.create(context);
}

// Renders a song into a sink, `aheadFrames` beyond what it has played.
export class Feeder {
  constructor(song, sink, aheadFrames, chunkFrames = LIVE_CHUNK_FRAMES) {
    this.song = song;
    this.sink = sink;
    this.ahead = aheadFrames;
    this.chunk = chunkFrames;
    this.rendered = 0;
    this.done = false;
    // The keys' master volume, from the song's at its start; re-applied before every chunk
    // while + or - was the last key, as the terminal's key loop does.
    this.keyVolume = song.masterVolume;
    this.holdVolume = false;
    this.snapshots = [];
    this.stats = null; // the page's times of this song until it is first heard
  }

  fill() {
    while (!this.done && this.rendered - this.sink.played < this.ahead) {
      if (this.holdVolume) this.song.masterVolume = this.keyVolume;
      const { left, right } = this.song.renderPlanar(this.chunk);
      if (left.length === 0) {
        this.done = true;
        break;
      }
      this.rendered += left.length;
      this.sink.push(left, right);
      this.snapshots.push({
        ...this.song.voices(),
        position: this.song.position,
        songLength: this.song.songLength,
        row: this.song.row,
        volume: this.song.masterVolume,
      });
    }
    // Only the state at or after the frame being heard can still be shown.
    const heard = this.sink.played;
    let drop = 0;
    while (drop + 1 < this.snapshots.length && this.snapshots[drop + 1].frame <= heard) drop += 1;
    if (drop > 0) this.snapshots.splice(0, drop);
  }

  // The card's state as it was at the frame being heard (the first chunk's until it is).
  heardState() {
    return this.snapshots.length > 0 ? this.snapshots[0] : null;
  }

  get ended() {
    return this.done && this.sink.played >= this.rendered;
  }
}
