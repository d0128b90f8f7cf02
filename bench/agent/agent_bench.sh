#!/usr/bin/env bash
# The Quorix agent against the reference peers: starts one agent (own Xvfb,
# fresh HOME whose settings pre-store the pairing srv-test-1 and fix the
# ports), then runs the harness with the agent as extra targets.
#
#   ./agent_bench.sh PROGRAM [STEP...]      STEP: check http small bulk idle start
#                                            (default: all six, in that order), memory, profile
# check  one short wsload row per transport: the session opens, answers validate
# http   http_bench.sh  + agent /ping plain and TLS
# small  ws_bench.sh small (PEERS, default "raw hop lws node") + agent qx/qxs,
#        encoding query (information family 111, command 0, "UTF8")
# bulk   ws_bench.sh bulk (PEERS_BULK, default "raw lws") + agent clipboard
#        set and get of a 65534-byte text over TLS (family 6, commands 2 and 1)
# idle   fresh agent: RSS and threads idle, then with 100, 250 and 1000 (IDLE_SESSIONS) admitted
#        TLS sessions held by wsload -I (each ran one command, so has a worker)
# start  exec -> TLS port accepting, and -> first /ping answer over TLS, for a
#        first start (certificates made) and START_RUNS (5) restarts
# memory fresh agent per variant (qx/qxs, with/without one command): RSS per
#        held session (MEM_N, default 200)
# profile  perf record (call graphs) of the agent under four wsload loads
#        (qxs and qx encoding query, 16 conns; clipboard set and get, 1 conn)
# ROUNDS (default 3) as in the other scripts; AGENT_PORT/AGENT_SSLPORT (18181,
# 18544) the configured first ports; AGENT_ENV extra environment for the agent
# (e.g. AGENT_ENV="LD_PRELOAD=..." for an experiment; not used by "start").
# Stops only what it started, by pid.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[ $# -ge 1 ] || { sed -n '2,20p' "$0"; exit 2; }
PROG=$(realpath "$1")
shift
STEPS=${*:-check http small bulk idle start}
AGENT_PORT=${AGENT_PORT:-18181} AGENT_SSLPORT=${AGENT_SSLPORT:-18544}
export ROUNDS=${ROUNDS:-3}
build wsload wsload.c -lssl -lcrypto -lpthread
echo "# $(date -u '+%F %T') UTC agent_bench: $(basename "$PROG"), steps: $STEPS, ROUNDS=$ROUNDS, $(nproc) cores"

# --- our own X server, so the agent's toolkit has a display; Xvfb picks a
# free display number itself (-displayfd), so parallel users do not collide
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
STARTED+=("$!")
for i in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$WORK/display")"

# --- the agent: fresh HOME, pairing stored, fixed first ports
AHOME=$WORK/home
mkdir -p "$AHOME" "$WORK/instances"
# its instance record in a folder of its own: other agents running on the
# machine in the same login session (another developer's run) are not its
# business, nor it theirs
export QUORIX_INSTANCE_DIR=$WORK/instances
# the agent holds up to MaxConnections connections per server (AGENT_MAX_CONN,
# default 1100 here, 256 in the program): 1000 sessions fit, with descriptors
# to match for the agent and the load driver
printf 'Huxj88hA=srv-test-1;\nPairingOrigins=srv-test-1=https://bench.example\ngkA3vL8d=0\nH8xHpsPf=%s\nDkWAqysE=%s\nMaxConnections=%s\n' "$AGENT_PORT" "$AGENT_SSLPORT" "${AGENT_MAX_CONN:-1100}" >"$AHOME/.Quorix"
ulimit -n 4096 2>/dev/null || ulimit -n "$(ulimit -Hn)" || true
APID=
agent_ports() { # the first listening ports of APID from PORT upwards; sets AP AS
    local ports
    ports=$(ss -ltnpH | awk -v pid="pid=$APID," 'index($0, pid) { n = split($4, a, ":"); print a[n] }' | sort -n)
    AP=$(awk -v lo="$AGENT_PORT" '$1 >= lo && $1 <= lo + 20 { print; exit }' <<<"$ports")
    AS=$(awk -v lo="$AGENT_SSLPORT" '$1 >= lo && $1 <= lo + 20 { print; exit }' <<<"$ports")
}
agent_start() { # AGENT_ENV: extra "NAME=value ..." for the agent only (experiments)
    env ${AGENT_ENV:-} HOME=$AHOME XDG_DATA_HOME=$AHOME/.local/share XDG_CONFIG_HOME=$AHOME/.config QUORIX_INSTCERT=N \
        "$PROG" >>"$WORK/agent.log" 2>&1 &
    APID=$!
    STARTED+=("$APID")
    for i in $(seq 300); do
        agent_ports
        [ -n "$AP" ] && [ -n "$AS" ] && return 0
        kill -0 "$APID" 2>/dev/null || break
        sleep 0.1
    done
    echo "agent did not listen:" >&2
    tail -20 "$WORK/agent.log" >&2
    exit 1
}
agent_stop() { # the agent's own stop request; TERM by pid when it is not answered "ok"
    # (this build answers /wtc_stop with its 400 page; TERM shuts it down cleanly)
    local body
    body=$(curl -sk --max-time 2 "https://127.0.0.1:$AS/wtc_stop" || true)
    [ "$body" = ok ] || kill "$APID" 2>/dev/null || true
    for i in $(seq 100); do kill -0 "$APID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$APID" 2>/dev/null && echo "agent $APID did not end within 10 s; killed" >&2
    wait "$APID" 2>/dev/null || true
}
snapshot() { # SMAPS_DIR set: keeps the agent's memory map as SMAPS_DIR/NAME.smaps
    [ -z "${SMAPS_DIR:-}" ] || { mkdir -p "$SMAPS_DIR" && cat "/proc/$APID/smaps" >"$SMAPS_DIR/$1.smaps"; }
}
status() { # VmRSS (MiB) and Threads of APID
    awk '/^VmRSS/ { r = $2 } /^Threads/ { t = $2 } END { printf "%7.1f %7d", r / 1024, t }' "/proc/$APID/status"
}
agent_start
echo "# agent pid $APID, ports $AP (plain) $AS (TLS), display $DISPLAY"

# command files for the agent (family, command number, fields)
printf '\x00\x6f\x00\x00\x00\x05UTF8\x00' >"$WORK/encoding.bin"
printf '\x00\x06\x00\x02\xff\xff' >"$WORK/clipset.bin" # string: n = 65535, 65534 bytes + 0
head -c 65534 /dev/zero | tr '\0' 'q' >>"$WORK/clipset.bin"
printf '\x00' >>"$WORK/clipset.bin"
printf '\x00\x06\x00\x01' >"$WORK/clipget.bin"
# file system family (2): an upload of a 2-block file in 65535-byte blocks whose
# first block is asked again and again (command 3; blocks may repeat), and a
# download announced with 65535 blocks that takes 65535-byte blocks (command 5)
field_string() { # 16-bit length with the closing zero, the text, the zero (as escapes)
    printf '\\x%02x\\x%02x%s\\x00' $(((${#1} + 1) >> 8)) $(((${#1} + 1) & 255)) "$1"
}
head -c 131070 /dev/urandom >"$WORK/upload.dat"
printf "\x00\x02\x00\x02$(field_string "$WORK/upload.dat")\xff\xff\x00" >"$WORK/upstart.bin"
printf '\x00\x02\x00\x03\x00\x01\x00\x01' >"$WORK/upblock.bin"
printf "\x00\x02\x00\x04$(field_string "$WORK/download.dat")\xff\xff\xff\xff\xff\xff" >"$WORK/downstart.bin"
printf '\x00\x02\x00\x05\xff\xff' >"$WORK/downblock.bin"
head -c 65535 /dev/urandom >>"$WORK/downblock.bin"
WSLOAD=("$BIN/wsload")

for step in $STEPS; do
    case $step in
    check)
        echo "## check: wsload agent mode, one row per transport (0.3 s)"
        "${WSLOAD[@]}" -h
        "${WSLOAD[@]}" -v -c 2 -d 0.3 -w 0.1 -n agent-qx -p "$APID" "qx://127.0.0.1:$AP/"
        "${WSLOAD[@]}" -v -c 2 -d 0.3 -w 0.1 -n agent-qxs -p "$APID" "qxs://127.0.0.1:$AS/"
        "${WSLOAD[@]}" -c 2 -d 0.3 -w 0.1 -V 1 -n agent-qxs-v1 -p "$APID" "qxs://127.0.0.1:$AS/"
        "${WSLOAD[@]}" -c 1 -d 0.3 -w 0.1 -n agent-clipset -p "$APID" -f "$WORK/clipset.bin" \
            -e '{"response": true}' "qxs://127.0.0.1:$AS/"
        "${WSLOAD[@]}" -v -c 1 -d 0.3 -w 0.1 -n agent-clipget -p "$APID" -f "$WORK/clipget.bin" \
            "qxs://127.0.0.1:$AS/"
        "${WSLOAD[@]}" -v -c 1 -d 0.3 -w 0.1 -n agent-upblock -p "$APID" -S "$WORK/upstart.bin" \
            -f "$WORK/upblock.bin" "qxs://127.0.0.1:$AS/"
        "${WSLOAD[@]}" -v -c 1 -d 0.3 -w 0.1 -n agent-downblock -p "$APID" -S "$WORK/downstart.bin" \
            -f "$WORK/downblock.bin" -e '{"response": true}' "qxs://127.0.0.1:$AS/"
        ;;
    http)
        echo "## http: /ping, nginx vs agent"
        "$BENCH_DIR/http_bench.sh" "agent-http=http://127.0.0.1:$AP/ping@$APID" \
            "agent-https=https://127.0.0.1:$AS/ping@$APID"
        ;;
    small)
        echo "## small: encoding query vs 16-byte echo"
        PEERS=${PEERS:-raw hop lws node} "$BENCH_DIR/ws_bench.sh" small \
            "agent-qx=qx://127.0.0.1:$AP/@$APID" "agent-qxs=qxs://127.0.0.1:$AS/@$APID"
        ;;
    bulk)
        echo "## bulk: clipboard set/get of 65534 bytes over TLS vs 65535-byte echo"
        "${WSLOAD[@]}" -c 1 -d 0.1 -w 0 -f "$WORK/clipset.bin" "qxs://127.0.0.1:$AS/" >/dev/null
        PEERS=${PEERS_BULK:-raw lws} WSLOAD_EXTRA="-f $WORK/clipset.bin" \
            "$BENCH_DIR/ws_bench.sh" bulk "agent-clipset=qxs://127.0.0.1:$AS/@$APID" |
            grep -v '^target' | grep -v '^#' || true
        PEERS=${PEERS_BULK:-raw lws} WSLOAD_EXTRA="-f $WORK/clipget.bin" \
            "$BENCH_DIR/ws_bench.sh" bulk "agent-clipget=qxs://127.0.0.1:$AS/@$APID" |
            grep -v '^target' | grep -v '^#' || true
        echo "## bulk: file upload blocks (65535 bytes answered) and download blocks (65535 bytes sent) over TLS"
        PEERS=raw WSLOAD_EXTRA="-S $WORK/upstart.bin -f $WORK/upblock.bin" \
            "$BENCH_DIR/ws_bench.sh" bulk "agent-upblock=qxs://127.0.0.1:$AS/@$APID" |
            grep -v '^target' | grep -v '^#' || true
        PEERS=raw WSLOAD_EXTRA="-S $WORK/downstart.bin -f $WORK/downblock.bin -e '{\"response\": true}'" \
            "$BENCH_DIR/ws_bench.sh" bulk "agent-downblock=qxs://127.0.0.1:$AS/@$APID"
        rm -f "$WORK/download.dat" "$WORK/download.dat.part"
        ;;
    idle)
        echo "## idle: RSS (MiB) and threads of a fresh agent"
        agent_stop
        agent_start
        sleep 2
        printf '%-44s %7s %7s\n' state RSS_MiB threads
        printf '%-44s %s\n' "idle, 2 s after start" "$(status)"
        snapshot idle
        # more sessions than the agent's MaxConnections are refused, not held
        for n in ${IDLE_SESSIONS:-100 250 1000}; do
            "${WSLOAD[@]}" -c "$n" -I 30 "qxs://127.0.0.1:$AS/" >"$WORK/hold.out" 2>"$WORK/hold.err" &
            HPID=$!
            STARTED+=("$HPID")
            for i in $(seq 1200); do grep -q '^ready' "$WORK/hold.out" && break; kill -0 "$HPID" 2>/dev/null || break; sleep 0.1; done
            grep -q '^ready' "$WORK/hold.out" || { cat "$WORK/hold.err" >&2; exit 1; }
            sleep 1
            printf '%-44s %s   (%s)\n' "$n admitted TLS sessions, 1 command each" "$(status)" "$(sed 's/^# //' "$WORK/hold.err")"
            snapshot "held-$n"
            sleep "${WORKER_IDLE_WAIT:-6}"
            printf '%-44s %s\n' "  ${WORKER_IDLE_WAIT:-6} s later (idle workers' threads ended)" "$(status)"
            snapshot "idle-$n"
            kill "$HPID"
            wait "$HPID" 2>/dev/null || true
            sleep 2
            printf '%-44s %s\n' "  2 s after those $n connections closed" "$(status)"
            snapshot "closed-$n"
        done
        ;;
    start)
        echo "## start: exec -> TLS port accepting / first TLS /ping answer (ms)"
        agent_stop
        AHOME=$AHOME PROG=$PROG AS_PORT=$AGENT_SSLPORT RUNS=${START_RUNS:-5} WORKDIR=$WORK \
            /usr/bin/python3 "$BENCH_DIR/agent_start_time.py"
        agent_start
        ;;
    memory)
        # where the per-session memory goes: a fresh agent per variant, MEM_N
        # sessions, plain or TLS, with or without a command (worker thread)
        N=${MEM_N:-200}
        echo "## memory: VmRSS and Threads, fresh agent per row, $N sessions held"
        printf '%-34s %9s %9s %8s %12s\n' variant idle_MiB held_MiB threads KiB/session
        for v in "qx -q" "qx" "qxs -q" "qxs"; do
            read -r scheme q <<<"$v"
            agent_stop
            agent_start
            sleep 2
            r0=$(status | awk '{ print $1 }')
            port=$AP
            [ "$scheme" = qx ] || port=$AS
            "${WSLOAD[@]}" -c "$N" -I 30 $q "$scheme://127.0.0.1:$port/" >"$WORK/hold.out" 2>"$WORK/hold.err" &
            HPID=$!
            STARTED+=("$HPID")
            for i in $(seq 1200); do grep -q '^ready' "$WORK/hold.out" && break; kill -0 "$HPID" 2>/dev/null || break; sleep 0.1; done
            grep -q '^ready' "$WORK/hold.out" || { cat "$WORK/hold.err" >&2; exit 1; }
            sleep 1
            r1=$(status | awk '{ print $1 }') th=$(status | awk '{ print $2 }')
            row() { # LABEL HELD_MIB THREADS
                printf '%-34s %9s %9s %8s %12.0f\n' "$1" "$r0" "$2" "$3" \
                    "$(awk -v a="$r0" -v b="$2" -v n="$N" 'BEGIN { print (b - a) * 1024 / n }')"
            }
            row "$scheme, $([ -n "$q" ] && echo 'no command' || echo '1 command each')" "$r1" "$th"
            if [ -z "$q" ]; then
                # an idle worker's thread ends after the agent's worker idle time (5 s)
                sleep "${WORKER_IDLE_WAIT:-6}"
                row "  ${WORKER_IDLE_WAIT:-6} s later, idle" $(status)
            fi
            kill "$HPID"
            wait "$HPID" 2>/dev/null || true
        done
        ;;
    profile)
        # perf (linux-perf) on the running agent while wsload loads it; one
        # perf.data per case in PROFILE_DIR (default bin/profile, git-ignored)
        PD=${PROFILE_DIR:-$BIN/profile}
        mkdir -p "$PD"
        echo "## profile: perf record -F ${PROFILE_HZ:-999} --call-graph dwarf, ${PROFILE_SECS:-4} s per case, into $PD"
        for pc in "qxs-c16 -c 16 -t 2" "qx-c16 -c 16 -t 2" "clipset -c 1 -f $WORK/clipset.bin" \
            "clipget -c 1 -f $WORK/clipget.bin"; do
            read -r name opts <<<"$pc"
            url="qxs://127.0.0.1:$AS/"
            [ "$name" != qx-c16 ] || url="qx://127.0.0.1:$AP/"
            "${WSLOAD[@]}" $opts -w 0.5 -d "$((${PROFILE_SECS:-4} + 1))" -n "agent-$name" -p "$APID" "$url" &
            LPID=$!
            STARTED+=("$LPID")
            sleep 0.7
            perf record -q -F "${PROFILE_HZ:-999}" --call-graph dwarf,16384 -p "$APID" \
                -o "$PD/$name.data" -- sleep "${PROFILE_SECS:-4}" 2>"$WORK/perf.err" || cat "$WORK/perf.err" >&2
            wait "$LPID" || true
        done
        ;;
    *) echo "unknown step $step" >&2; exit 2 ;;
    esac
done
agent_stop
