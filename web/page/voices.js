// The voice view: the card's active voices as the chip holds them at one frame, one row each.

const STOPPED = 0x01; // voice control and ramp control: the halt bits
const STOP = 0x02;
const DATA16 = 0x04; // voice control: 16-bit data
const LOOP = 0x08;
const BIDIRECTIONAL = 0x10;
const BACKWARD = 0x40;

// The card's output rate for its active voices (register 0x0E): 617,400 Hz shared among them.
export function cardRateHz(voices) {
  return 617400 / voices;
}

// Frequency control FC: FC / 1024 samples a frame, its lowest bit unused.
export function voiceHz(frequency, rateHz) {
  return ((frequency >> 1) / 512) * rateHz;
}

// The GF1's 12-bit volume e:m is the gain (256 + m) * 2^e / 2^24.
export function volumeDb(volume) {
  const gain = ((256 + (volume & 0xff)) * 2 ** (volume >> 8)) / 2 ** 24;
  return 20 * Math.log10(gain);
}

export function halted(control) {
  return (control & (STOPPED | STOP)) !== 0;
}

// The texts of one voice's cells; the page and its test read the same.
export function voiceCells(voice, rateHz, sampleName) {
  const moving = !halted(voice.control);
  const ramping = !halted(voice.rampControl);
  const down = (voice.rampControl & BACKWARD) !== 0;
  let loop = "once";
  if (voice.control & LOOP) loop = voice.control & BIDIRECTIONAL ? "ping-pong" : "loop";
  const hasSample = voice.sample > 0;
  return {
    voice: String(voice.number),
    sample: hasSample
      ? `${voice.sample}${voice.control & DATA16 ? " (16-bit)" : ""}${sampleName ? ` ${sampleName}` : ""}`
      : "–",
    hz: moving ? `${voiceHz(voice.frequency, rateHz).toFixed(0)} Hz` : "stopped",
    volume: `${volumeDb(voice.volume).toFixed(1)} dB`,
    ramp: ramping
      ? `${down ? "↓" : "↑"} ${volumeDb(down ? voice.rampStart : voice.rampEnd).toFixed(1)} dB, rate ${voice.rampRate}`
      : "–",
    pan: String(voice.pan),
    loop: hasSample ? `${loop} ${voice.loopStart}–${voice.loopEnd}` : loop,
    position: hasSample ? String(voice.position) : "–",
    sounding: moving || ramping,
  };
}

const COLUMNS = ["voice", "sample", "hz", "volume", "ramp", "pan", "loop", "position"];

export class VoiceView {
  constructor(table, caption) {
    this.body = table.tBodies[0];
    this.caption = caption;
    this.rows = [];
  }

  // `state`: gf1_voices' record as CardSong.voices gives it; `names`: sample number -> name.
  show(state, names) {
    const rateHz = cardRateHz(state.count);
    this.caption.textContent =
      `${state.count} voices at ${rateHz.toLocaleString("en", { minimumFractionDigits: 1, maximumFractionDigits: 2 })} Hz, frame ${state.frame}`;
    this.caption.dataset.frame = String(state.frame);
    while (this.rows.length < state.count) this.rows.push(this.addRow());
    this.rows.forEach((row, n) => {
      row.hidden = n >= state.count;
    });
    state.voices.forEach((voice, n) => {
      const cells = voiceCells(voice, rateHz, names(voice.sample));
      const row = this.rows[n];
      row.classList.toggle("idle", !cells.sounding);
      COLUMNS.forEach((column) => {
        const cell = row.querySelector(`.${column}`);
        if (cell.firstChild.textContent !== cells[column]) cell.firstChild.textContent = cells[column];
      });
      // Bars beside the numbers: the volume on the GF1's 12-bit scale, the pan from left to right.
      row.querySelector(".volume .bar").style.width = `${(100 * voice.volume) / 4095}%`;
      row.querySelector(".pan .mark").style.left = `${(100 * voice.pan) / 15}%`;
    });
  }

  addRow() {
    const row = this.body.insertRow();
    for (const column of COLUMNS) {
      const cell = row.insertCell();
      cell.className = column;
      cell.appendChild(document.createElement("span"));
      if (column === "volume") cell.insertAdjacentHTML("beforeend", '<span class="bar"></span>');
      if (column === "pan") cell.insertAdjacentHTML("beforeend", '<span class="track"><span class="mark"></span></span>');
    }
    return row;
  }
}
