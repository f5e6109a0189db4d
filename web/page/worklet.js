// The audio thread's side: plays the chunks the card rendered on the page's thread, in order,
// silence when there are none or while paused. It tells the page how many frames it has played
// (that is the song's time, and the frame of the voice state to show) and which chunks arrived.
class Gf1Sink extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0; // frames of the first chunk already played
    this.played = 0;
    this.received = 0;
    this.paused = false;
    this.quanta = 0;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.left) {
        this.queue.push(message);
        this.received += 1;
        this.port.postMessage({ received: this.received, played: this.played });
      } else if ("paused" in message) {
        this.paused = message.paused;
      } else if (message.clear) {
        this.queue = [];
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    const frames = left.length;
    let at = 0;
    while (!this.paused && at < frames && this.queue.length > 0) {
      const chunk = this.queue[0];
      const take = Math.min(frames - at, chunk.left.length - this.offset);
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
    // Every 256 frames (6 to 13 ms at the card's rates), often enough for the view and the
    // refill, and when the last chunk is out: the page then knows the song was heard to its end.
    this.quanta += 1;
    if (at > 0 && (this.quanta % 2 === 0 || this.queue.length === 0))
      this.port.postMessage({ played: this.played });
    return true;
  }
}

registerProcessor("gf1-sink", Gf1Sink);
