#!/usr/bin/env bash
# Several files in a terminal: the line below the status shows each file's place in the list and
# its title (MOD, 15-sample MOD, S3M, XM; DSM has none); the elapsed time follows the right arrow
# and ]; keys pressed as one file gives way to the next reach the next, unechoed; + and - carry
# to the next file.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures
data=${GF1PLAY_CORPUS:?GF1PLAY_CORPUS must name the corpus folder}/..
s3m=$data/s3m/gl-117-data--loser.s3m # "Mission failed", at master volume 255
xm=$data/xm/njam-data--satisfy.xm     # "satisfy", turned down to 127

pane_start list env SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/steady.mod" "$work/steady.stk" \
    "$work/steady.dsm" "$s3m" "$xm"
shows() { pane_screen list | grep -qE -- "$1"; }
expect_shown() { # PATTERN WHAT
    wait_for 10 shows "$1" || {
        pane_screen list >&2
        fail "$2"
    }
}
expect_shown '^1/5  steady\.mod: gf1play fixture  00:0[0-9] / 01:59$' "no list place, title and time"

# steady.mod's rows last 0.62 s: position 1 begins at 39.8 s of song time, 10 s on is 49.8 s.
pane_keys list Right
expect_shown '^1/5  steady\.mod: gf1play fixture  00:(39|40) / 01:59$' "Right: the time did not follow"
pane_keys list ']'
expect_shown '^1/5  steady\.mod: gf1play fixture  00:(49|50) / 01:59$' "]: the time did not follow"
say "the time followed Right and ]"

pane_keys list n
expect_shown '^2/5  steady\.stk: gf1play fixture  00:0[0-9] / 01:59$' "no 15-sample MOD title"
pane_keys list n
expect_shown '^3/5  steady\.dsm  00:0[0-9] / ' "the DSM's line"
# n and - at once: the - lands on the S3M (255 less one), and is not echoed on the screen.
pane_keys list n -
expect_shown '^4/5  gl-117-data--loser\.s3m: Mission failed  00:' "no S3M title"
wait_for 10 pane_has_status list 'MVOL: 254 SP: 000/[0-9]*' || fail "the - after n was lost"
! pane_screen list | grep -qE '^-|[^ ]-$' || fail "a key between two files was echoed"
# The - carries to the XM as one less than its own level.
pane_keys list n
expect_shown '^5/5  njam-data--satisfy\.xm: satisfy  00:' "no XM title"
wait_for 10 pane_has_status list 'MVOL: 126 SP: 000/[0-9]*' || fail "the volume did not carry"
pane_keys list q
wait_for 10 pane_ended list || fail "q did not end the program"
[ "$(grep -ac 'Use +/- to control master volume' "$work/list.log")" = 1 ] ||
    fail "the hint should be printed once"
expect_terminal_restored list
say "ok"
