// The card in WebAssembly: the SIMD build where the browser validates it, the plain one
// elsewhere, and the C API of web/WebPlayer.h as a small class per song.

// The smallest module with a SIMD instruction: one function returning i8x16.splat(0).
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, // "\0asm", version 1
  1, 5, 1, 96, 0, 1, 123, // types: () -> v128
  3, 2, 1, 0, // one function of that type
  10, 8, 1, 6, 0, 65, 0, 253, 15, 11, // its body: i32.const 0, i8x16.splat, end
]);

export function hasSimd() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

// The fields of one voice in gf1_voices' record, after its header of three.
export const VOICE_HEADER = 3;
export const VOICE_FIELDS = 12;
export const VOICES_MAX = 32;
const FIELD_NAMES = [
  "sample", "control", "frequency", "volume", "rampControl", "rampRate", "rampStart", "rampEnd",
  "pan", "position", "loopStart", "loopEnd",
];

export const CHUNK_FRAMES = 4096; // the largest render the card makes in one call here

// Loads the build ("simd", "plain", or chosen by the feature test) and returns a Card.
export async function loadCard(flavour) {
  const chosen = flavour || (hasSimd() ? "simd" : "plain");
  const started = performance.now();
  const factory = (await import(`./gf1web-${chosen}.js`)).default;
  const module = await factory();
  return new Card(module, chosen, performance.now() - started);
}

export class Card {
  constructor(module, flavour, loadMs) {
    this.module = module;
    this.flavour = flavour;
    this.loadMs = loadMs;
    this.kernels = module.UTF8ToString(module._gf1_kernels());
    this.formats = module.UTF8ToString(module._gf1_format_names());
    // Scratch memory in the card's heap, made once: the views are taken again after each call,
    // since a growing heap replaces the buffer under them.
    this.leftAt = module._malloc(CHUNK_FRAMES * 4);
    this.rightAt = module._malloc(CHUNK_FRAMES * 4);
    this.pcmAt = module._malloc(CHUNK_FRAMES * 4);
    this.voicesAt = module._malloc((VOICE_HEADER + VOICES_MAX * VOICE_FIELDS) * 4);
  }

  // A song from a file's bytes under its own name; song.failed tells whether it loaded.
  open(name, bytes) {
    const m = this.module;
    const nameBytes = m.lengthBytesUTF8(name) + 1;
    const nameAt = m._malloc(nameBytes);
    m.stringToUTF8(name, nameAt, nameBytes);
    const dataAt = m._malloc(Math.max(bytes.length, 1));
    m.HEAPU8.set(bytes, dataAt);
    const handle = m._gf1_open(nameAt, dataAt, bytes.length);
    m._free(dataAt);
    m._free(nameAt);
    return new CardSong(this, handle, name);
  }
}

export class CardSong {
  constructor(card, handle, name) {
    this.card = card;
    this.m = card.module;
    this.handle = handle;
    this.name = name;
    this.closed = false;
  }

  text(call) {
    return this.m.UTF8ToString(call);
  }
  get failed() {
    return this.handle === 0 || this.m._gf1_failed(this.handle) !== 0;
  }
  // The error table's message ("" where the terminal prints none) and the cause.
  get errorMessage() {
    return this.handle ? this.text(this.m._gf1_error_message(this.handle)) : "";
  }
  get errorCause() {
    return this.text(this.m._gf1_error_cause(this.handle));
  }
  // After a start: how the card holds samples that did not fit as loaded; "" when as they are.
  get note() {
    return this.handle ? this.text(this.m._gf1_note(this.handle)) : "";
  }
  get title() {
    return this.text(this.m._gf1_title(this.handle));
  }
  get info() {
    return this.text(this.m._gf1_info(this.handle));
  }
  get channels() {
    return this.m._gf1_channels(this.handle);
  }
  get songSeconds() {
    return this.m._gf1_song_seconds(this.handle);
  }
  level(seconds) {
    return this.m._gf1_level(this.handle, seconds);
  }
  start(seconds, volume) {
    return this.m._gf1_start(this.handle, seconds, volume);
  }
  get frame() {
    return this.m._gf1_frame(this.handle);
  }
  get totalFrames() {
    return this.m._gf1_total_frames(this.handle);
  }
  get rateHz() {
    return this.m._gf1_rate_hz(this.handle);
  }
  get position() {
    return this.m._gf1_position(this.handle);
  }
  get songLength() {
    return this.m._gf1_song_length(this.handle);
  }
  get row() {
    return this.m._gf1_row(this.handle);
  }
  get masterVolume() {
    return this.m._gf1_master_volume(this.handle);
  }
  set masterVolume(volume) {
    this.m._gf1_set_master_volume(this.handle, volume);
  }
  stepPosition(step) {
    this.m._gf1_step_position(this.handle, step);
  }
  sampleName(sample) {
    return this.text(this.m._gf1_sample_name(this.handle, sample));
  }

  // Up to CHUNK_FRAMES frames as interleaved 16-bit stereo (an Int16Array of its own).
  render(frames) {
    const n = this.m._gf1_render(this.handle, this.card.pcmAt, Math.min(frames, CHUNK_FRAMES));
    return new Int16Array(this.m.HEAPU8.buffer, this.card.pcmAt, 2 * n).slice();
  }
  // The same frames as two Float32Arrays of their own, each sample / 32768.
  renderPlanar(frames) {
    const c = this.card;
    const n = this.m._gf1_render_planar(this.handle, c.leftAt, c.rightAt,
      Math.min(frames, CHUNK_FRAMES));
    const heap = this.m.HEAPU8.buffer;
    return {
      left: new Float32Array(heap, c.leftAt, n).slice(),
      right: new Float32Array(heap, c.rightAt, n).slice(),
    };
  }

  // The card's active voices now, stamped with the frame they belong to.
  voices() {
    const count = this.m._gf1_voices(this.handle, this.card.voicesAt);
    const record = new Int32Array(this.m.HEAPU8.buffer, this.card.voicesAt,
      VOICE_HEADER + count * VOICE_FIELDS);
    const voices = [];
    for (let n = 0; n < count; ++n) {
      const voice = { number: n };
      FIELD_NAMES.forEach((field, i) => {
        voice[field] = record[VOICE_HEADER + n * VOICE_FIELDS + i];
      });
      voices.push(voice);
    }
    return {
      frame: (record[0] >>> 0) + (record[1] >>> 0) * 4294967296,
      count,
      voices,
    };
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    if (this.handle) this.m._gf1_close(this.handle);
    this.handle = 0;
  }
}
