// The row and tick actions of every effect, by family; the dispatch tables point at these.
#pragma once

#include "sequencer/Channel.h"

namespace gf1::effects {

using ChannelAction = void (*)(Channel&);

// One entry of a dispatch table; a null action does nothing.
struct EffectActions {
    ChannelAction rowAction;
    ChannelAction tickAction;
};

// Pitch.cpp: slides, tone portamento, vibrato, arpeggio, finetune.
void playArpeggio(Channel& channel);              // 0 tick
void slidePeriodUp(Channel& channel);             // 1 tick
void slidePeriodDown(Channel& channel);           // 2 tick
void slideToNote(Channel& channel);               // 3 tick
void playVibrato(Channel& channel);               // 4 tick
void slideToNoteAndVolume(Channel& channel);      // 5 tick
void playVibratoAndSlideVolume(Channel& channel); // 6 tick
void slidePeriodUpWide(Channel& channel);         // 0x11 tick
void slidePeriodDownWide(Channel& channel);       // 0x12 tick
void slidePeriodUpFine(Channel& channel);         // E1 row
void slidePeriodDownFine(Channel& channel);       // E2 row
void setGlissando(Channel& channel);              // E3 row
void setVibratoWaveform(Channel& channel);        // E4 row
void setFinetune(Channel& channel);               // E5 row
void nudgePeriodUp(Channel& channel);             // 8 (DSM) x = 3, row
void nudgePeriodDown(Channel& channel);           // 8 (DSM) x = 4, row

// Volume.cpp: slides, tremolo, set volume, note cut.
void playTremolo(Channel& channel);        // 7 tick
void slideVolume(Channel& channel);        // A tick, and the second half of 5 and 6
void setVolume(Channel& channel);          // C row
void setTremoloWaveform(Channel& channel); // E7 row
void raiseVolumeFine(Channel& channel);    // EA row
void lowerVolumeFine(Channel& channel);    // EB row
void cutNote(Channel& channel);            // EC tick
void raiseSampleVolume(Channel& channel);  // 8 (DSM) x = 1 tick, x = 2 row

// Pan.cpp.
void setPanFromHighNibble(Channel& channel); // 8 (MOD) row
void setPanFromLowNibble(Channel& channel);  // E8 row, 8 (DSM) x = 0 row
void moveOnCircle(Channel& channel);         // 0x13 row

// Trigger.cpp: where and when the voice starts the note.
void setSampleOffset(Channel& channel);          // 9 row
void setSampleOffsetAndVolume(Channel& channel); // 0x20..0x2F row
void retriggerNote(Channel& channel);            // E9 tick
void delayNote(Channel& channel);                // ED tick

// Flow.cpp: the effects that steer the Player's next row read and its tick rate.
void jumpToPosition(Channel& channel);  // B row
void breakPattern(Channel& channel);    // D row
void loopPattern(Channel& channel);     // E6 row
void delayPattern(Channel& channel);    // EE row
void setSpeedOrTempo(Channel& channel); // F row

// MasterVolume.cpp: the Player's master volume, for DSM songs.
void setMasterVolume(Channel& channel);   // 0x1C row
void raiseMasterVolume(Channel& channel); // 0x1D row
void lowerMasterVolume(Channel& channel); // 0x1E row

// Extended.cpp: effect E by its high parameter nibble.
void runExtendedRow(Channel& channel);
void runExtendedTick(Channel& channel);

// DsmCommands.cpp: effect 8, pan in MOD songs and sub-commands in DSM songs.
void runPanOrDsmRow(Channel& channel);
void runDsmTick(Channel& channel);

} // namespace gf1::effects
