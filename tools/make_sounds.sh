#!/usr/bin/env bash
# Makes the game's sounds with sox: sixteen short effects and the music loop,
# as Ogg Vorbis files in assets/sounds/ (or the folder given as $1).
#
#   tools/make_sounds.sh [OUT_DIR]
#
# The files are committed, so the game never needs sox to run; run this again
# after changing a sound. Noise is seeded (-R), so the samples come out the
# same every time (the Ogg stream serial numbers still differ).
#
# Pitches are written as sox does: %N is N semitones from A4 (440 Hz), so C5
# is %3, C6 is %15 and C4 is %-9.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
OUT="${1:-$HERE/../assets/sounds}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

RATE=44100
# Vorbis quality: effects are short, so a high quality costs little; the music
# is long, so it gets less.
EFFECT_QUALITY=5
MUSIC_QUALITY=3

# layer NAME CHANNELS DURATION GENERATOR... [effects]
# One synth layer, mono, in $TMP/NAME.wav. With CHANNELS > 1 the synth makes
# one generator per channel and they are mixed down to one. The generators
# (a wave and its pitch, or a noise) are told from the effects that follow
# them, so that headroom can go in between: filters on full-scale noise
# overshoot, and would clip.
layer() {
    local name="$1" channels="$2"
    shift 2
    local synth=("$1")
    shift
    while [ $# -gt 0 ]; do
        case "$1" in
        sine | square | triangle | sawtooth | trapezium | exp | pluck) synth+=("$1" "$2"); shift 2 ;;
        whitenoise | pinknoise | brownnoise) synth+=("$1"); shift ;;
        *) break ;;
        esac
    done
    local down=()
    [ "$channels" -gt 1 ] && down=(remix -)
    sox -R -q -r "$RATE" -c "$channels" -n -b 16 -c 1 "$TMP/$name.wav" synth "${synth[@]}" "${down[@]}" gain -6 "$@"
}

# mix OUT IN:VOLUME... — sums layers (each padded to the longest) in the
# given proportions, scaled so that the sum cannot clip.
mix() {
    local out="$1"
    shift
    local total=0
    for entry in "$@"; do total="$(awk "BEGIN{print $total+${entry#*:}}")"; done
    local args=()
    for entry in "$@"; do args+=(-v "$(awk "BEGIN{print ${entry#*:}/$total}")" "$TMP/${entry%%:*}.wav"); done
    sox -q -m "${args[@]}" -b 16 "$TMP/$out.wav"
}

# seq OUT IN... — plays layers one after another.
seq_() {
    local out="$1"
    shift
    local args=()
    for name in "$@"; do args+=("$TMP/$name.wav"); done
    sox -q "${args[@]}" -b 16 "$TMP/$out.wav"
}

# delay OUT IN SECONDS — the layer starting later.
delay() { sox -q "$TMP/$2.wav" "$TMP/$1.wav" pad "$3" 0; }

# finish NAME SOURCE PEAK_DB [effects] — the effect at its level, its tail
# trimmed where it falls silent, with a clean start and end, encoded to
# OUT/NAME.ogg. Effects that ring on (reverb) get room to do so.
finish() {
    local name="$1" source="$2" peak="$3"
    shift 3
    # Headroom first: reverb and drive would clip a full-scale layer.
    sox -q "$TMP/$source.wav" "$TMP/finished_$name.wav" gain -n -10 pad 0 0.6 "$@" gain -n "$peak" \
        reverse silence 1 0.005 -60d reverse
    # A second pass, once the length is known, for the closing fade.
    sox -q "$TMP/finished_$name.wav" -C "$EFFECT_QUALITY" "$OUT/$name.ogg" fade q 0.002 -0 0.02
}

# tone NAME DURATION WAVE PITCH [release] — one note with a soft attack and a
# decaying tail.
tone() {
    local name="$1" dur="$2" wave="$3" pitch="$4" release="${5:-$2}"
    layer "$name" 1 "$dur" "$wave" "$pitch" fade q 0.004 "$dur" "$release"
}

# --- interface --------------------------------------------------------------------

# A crisp, short click: a falling blip over a tiny noise tick.
layer click_body 1 0.045 sine 2600:1400 fade q 0.001 0.045 0.04
layer click_tick 1 0.008 whitenoise highpass 3000 fade q 0 0.008 0.007
mix click click_body:1 click_tick:0.35
finish ClickButton click -4

# A soft close: two quiet falling notes, rounded off.
tone close_a 0.07 sine %12 0.06
tone close_b 0.12 sine %7 0.11
seq_ close close_a close_b
finish CloseButton close -7 lowpass 2500

# --- the table -----------------------------------------------------------------------

# A bouncy 'tok': a falling knock with a woody overtone.
layer tok_low 1 0.09 sine 900:320 fade q 0.001 0.09 0.085
layer tok_high 1 0.04 triangle 1900:1100 fade q 0.001 0.04 0.035
mix tok tok_low:1 tok_high:0.4
finish BounceBall tok -4

# An explosion: a rumble of noise that closes down, over a low thump.
layer boom_noise 1 1.3 brownnoise fade q 0.005 1.3 1.2
layer boom_crack 1 0.25 whitenoise fade q 0 0.25 0.24
layer boom_thump 1 0.55 sine 110:32 fade q 0.002 0.55 0.5
mix boom boom_noise:1 boom_crack:0.35 boom_thump:1.1
finish Explosion boom -1 lowpass 2200 overdrive 8 reverb 30 50 60

# --- launches: a whoosh, coloured by the launcher ------------------------------------

# whoosh NAME DURATION BAND_CENTRE BAND_WIDTH BEND_CENTS
whoosh() {
    local name="$1" dur="$2" centre="$3" width="$4" cents="$5"
    layer "$name" 1 "$dur" pinknoise band "$centre" "$width" \
        bend "0,$cents,$(awk "BEGIN{print $dur*0.8}")" \
        fade q "$(awk "BEGIN{print $dur*0.35}")" "$dur" "$(awk "BEGIN{print $dur*0.6}")"
}

# Spinner: a whoosh that swirls, with a rising whistle.
whoosh spin_air 0.55 1400 700 900
layer spin_whistle 1 0.5 sine 500:1600 tremolo 22 70 fade q 0.08 0.5 0.3
mix spin spin_air:1 spin_whistle:0.25
finish SpinLaunch spin -4

# Fire: a low roaring whoosh with crackle.
whoosh fire_air 0.6 700 500 700
layer fire_roar 1 0.6 brownnoise fade q 0.15 0.6 0.45
layer fire_crackle 1 0.6 whitenoise tremolo 37 95 highpass 2500 fade q 0.15 0.6 0.4
mix fire fire_air:1 fire_roar:0.6 fire_crackle:0.15
finish FireLaunch fire -3 lowpass 3500

# Ice: a bright, airy whoosh with a glassy shimmer.
whoosh ice_air 0.5 3200 1800 600
tone ice_bell_a 0.35 sine %31 0.34
tone ice_bell_b 0.3 sine %38 0.29
delay ice_bell_b2 ice_bell_b 0.07
mix ice ice_air:1 ice_bell_a:0.18 ice_bell_b2:0.14
finish IceLaunch ice -4 reverb 40 50 70

# --- how good the shot was ------------------------------------------------------------

# Perfect: a quick bright arpeggio up to a high sparkle.
for i in 0 1 2 3; do
    p=(%15 %19 %22 %27)
    tone "perf_$i" 0.075 triangle "${p[$i]}" 0.07
done
tone perf_top 0.35 triangle %31 0.34
seq_ perf perf_0 perf_1 perf_2 perf_3 perf_top
finish PerfectLaunch perf -3 reverb 30 40 60

# Good, not bad: two friendly notes going up.
tone good_a 0.09 triangle %10 0.085
tone good_b 0.22 triangle %15 0.21
seq_ good good_a good_b
finish GoodNotBadLaunch good -5 reverb 25

# Clumsy: a soft comic 'bwomp' sliding down.
layer clumsy_body 1 0.32 square 330:150 lowpass 900 tremolo 12 40 fade q 0.01 0.32 0.2
finish ClumsyLaunch clumsy_body -9

# --- the gacha machine ------------------------------------------------------------------

# Start: a coin drops in (two metallic pings), then a rising wind-up.
tone coin_a 0.09 sine %34 0.085
tone coin_b 0.16 sine %39 0.15
layer windup 1 0.45 sawtooth 220:880 lowpass 1800 fade q 0.05 0.45 0.12
seq_ start_coin coin_a coin_b
delay windup_late windup 0.2
mix start start_coin:0.7 windup_late:0.5
finish StartGacha start -5

# Reels turning: a train of ticks, alternating in pitch.
layer reel_tick_a 1 0.02 sine 1500 fade q 0 0.02 0.018
layer reel_tick_b 1 0.02 sine 1250 fade q 0 0.02 0.018
sox -q "$TMP/reel_tick_a.wav" "$TMP/reel_a.wav" pad 0 0.065
sox -q "$TMP/reel_tick_b.wav" "$TMP/reel_b.wav" pad 0 0.065
seq_ reel_pair reel_a reel_b
sox -q "$TMP/reel_pair.wav" "$TMP/reel.wav" repeat 6
finish GachaMachine reel -6 fade q 0 -0 0.25

# A new item: an arpeggio that blooms into a shimmering chord with sparkles.
for i in 0 1 2 3; do
    p=(%3 %7 %10 %15)
    tone "new_$i" 0.09 triangle "${p[$i]}" 0.085
done
seq_ new_run new_0 new_1 new_2 new_3
layer new_chord 3 0.9 sine %15 sine %19 sine %22 tremolo 7 25 fade q 0.01 0.9 0.7
tone new_spark_a 0.18 sine %34 0.17
tone new_spark_b 0.18 sine %39 0.17
tone new_spark_c 0.25 sine %43 0.24
delay new_chord_late new_chord 0.36
delay new_spark_a2 new_spark_a 0.40
delay new_spark_b2 new_spark_b 0.52
delay new_spark_c2 new_spark_c 0.64
mix new new_run:1 new_chord_late:0.9 new_spark_a2:0.25 new_spark_b2:0.22 new_spark_c2:0.2
finish GetNewItem new -2 reverb 40 50 80

# An item already owned: a modest two-note chime, warmer and lower.
tone owned_a 0.14 sine %7 0.13
tone owned_b 0.4 sine %3 0.39
seq_ owned owned_a owned_b
finish GetOwnedItem owned -6 reverb 30

# --- the end of a stage ---------------------------------------------------------------------

# Won: a rising arpeggio that lands on a held major chord.
for i in 0 1 2 3 4; do
    p=(%-2 %3 %7 %10 %15)
    tone "win_$i" 0.12 triangle "${p[$i]}" 0.11
done
seq_ win_run win_0 win_1 win_2 win_3 win_4
layer win_chord 4 0.9 triangle %3 triangle %7 triangle %10 triangle %15 fade q 0.01 0.9 0.6
delay win_chord_late win_chord 0.6
mix win win_run:1 win_chord_late:1
finish WinGame win -2 reverb 35 50 70

# Lost: a falling figure, slowing, ending on a drooping note.
lose_notes=(%-2 %-3 %-4)
for i in 0 1 2; do
    tone "lose_$i" 0.26 triangle "${lose_notes[$i]}" 0.22
done
layer lose_last 1 0.8 triangle %-5:%-7 tremolo 6 30 fade q 0.01 0.8 0.55
seq_ lose lose_0 lose_1 lose_2 lose_last
finish LoseGame lose -4 lowpass 3000 reverb 30

# --- music: a calm loop --------------------------------------------------------------------
# 12 bars of C - Am - F - G at 96 beats a minute: exactly 30 s. A plucked
# bass, a soft chord pad, a triangle melody and a light beat; the reverb tail
# that runs past the end is folded back onto the start, so the loop is
# seamless.

BEAT=0.625
BAR=2.5
CHORD_ROOTS=(%-21 %-24 %-28 %-26) # C3 A2 F2 G2
CHORD_PADS=("%-9 %-5 %-2" "%-12 %-9 %-5" "%-16 %-12 %-9" "%-14 %-10 %-7")

# Bass: root on beats 1 and 3, fifth on the 'and' of 2, octave on 4.
bass_parts=()
for bar in $(seq 0 11); do
    c=$((bar % 4))
    root="${CHORD_ROOTS[$c]}"
    semis="${root#%}"
    fifth="%$((semis + 7))"
    octave="%$((semis + 12))"
    for step in "$root:$BEAT" "$root:0.3125" "$fifth:0.3125" "$root:$BEAT" "$octave:$BEAT"; do
        pitch="${step%%:*}"
        dur="${step#*:}"
        n="bass_${#bass_parts[@]}"
        layer "$n" 1 "$dur" pluck "$pitch" fade q 0.003 "$dur" 0.05
        bass_parts+=("$n")
    done
done
seq_ music_bass "${bass_parts[@]}"

# Pad: the chord held for each bar, swelling in and out.
pad_parts=()
for bar in $(seq 0 11); do
    c=$((bar % 4))
    read -r a b d <<<"${CHORD_PADS[$c]}"
    n="pad_$bar"
    layer "$n" 3 "$BAR" sine "$a" sine "$b" sine "$d" fade h 0.4 "$BAR" 0.6
    pad_parts+=("$n")
done
seq_ music_pad "${pad_parts[@]}"

# Melody: a four-bar phrase, an answer, then the phrase again, ending on the
# G chord so that it leads back into the top of the loop. Each entry is pitch:beats; "r" is a rest.
PHRASE_A="%7:1 %10:0.5 %12:0.5 %10:1 %7:1  %3:1 %7:1 %0:2  %3:1 %5:0.5 %7:0.5 %8:1 %12:1  %10:2 %5:1 r:1"
PHRASE_B="%15:1.5 %14:0.5 %12:1 %10:1  %12:1 %10:0.5 %7:0.5 %3:2  %8:1 %7:1 %5:1 %3:1  %5:2 %2:1 r:1"
PHRASE_C="%7:1 %10:0.5 %12:0.5 %10:1 %7:1  %3:1 %7:1 %0:2  %3:1 %5:0.5 %7:0.5 %8:1 %12:1  %5:1.5 %2:0.5 %-2:2"
mel_parts=()
for entry in $PHRASE_A $PHRASE_B $PHRASE_C; do
    pitch="${entry%%:*}"
    beats="${entry#*:}"
    dur="$(awk "BEGIN{print $beats*$BEAT}")"
    n="mel_${#mel_parts[@]}"
    if [ "$pitch" = r ]; then
        sox -q -r "$RATE" -c 1 -n -b 16 "$TMP/$n.wav" trim 0 "$dur"
    else
        layer "$n" 1 "$dur" triangle "$pitch" fade q 0.01 "$dur" "$(awk "BEGIN{print $dur*0.5}")"
    fi
    mel_parts+=("$n")
done
seq_ music_melody "${mel_parts[@]}"

# Beat: a soft kick on 1 and 3, a shaker on every off-beat.
layer kick 1 0.18 sine 120:45 fade q 0.002 0.18 0.16
sox -q "$TMP/kick.wav" "$TMP/kick_beat.wav" pad 0 "$(awk "BEGIN{print 2*$BEAT-0.18}")"
layer shaker_hit 1 0.04 whitenoise highpass 6000 fade q 0.005 0.04 0.035
sox -q "$TMP/shaker_hit.wav" "$TMP/shaker_beat.wav" pad "$(awk "BEGIN{print $BEAT/2}")" "$(awk "BEGIN{print $BEAT/2-0.04}")"
sox -q "$TMP/kick_beat.wav" "$TMP/music_kick.wav" repeat 23
sox -q "$TMP/shaker_beat.wav" "$TMP/music_shaker.wav" repeat 47

mix music_dry music_bass:0.9 music_pad:0.28 music_melody:0.55 music_kick:0.5 music_shaker:0.12
sox -q "$TMP/music_dry.wav" "$TMP/music_wet.wav" gain -n -10 pad 0 2 reverb 40 50 60
sox -q "$TMP/music_wet.wav" "$TMP/music_body.wav" trim 0 30
sox -q "$TMP/music_wet.wav" "$TMP/music_tail.wav" trim 30
sox -q -m -v 1 "$TMP/music_body.wav" -v 1 "$TMP/music_tail.wav" "$TMP/music_loop.wav"
sox -q "$TMP/music_loop.wav" -C "$MUSIC_QUALITY" "$OUT/MainBGM.ogg" gain -n -3 trim 0 30

echo "sounds written to $OUT:"
ls -l "$OUT"/*.ogg | awk '{s+=$5; print "  " $9 " " $5} END {print "  total " s " bytes"}'
