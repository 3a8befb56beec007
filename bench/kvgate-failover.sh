#!/bin/bash
# Two brokers on the loopback, kvgate with both, the first killed: the time until the next value
# arrives through the second. Bounded: each wait gives up after 10 s.
set -u
# bench/kvgate-failover.sh BIN [RUNS], BIN the folder of kvgate and kvsim (build-rel/bin)
bin=$1; runs=${2:-5}
dir=$(mktemp -d)
port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
for r in $(seq 1 $runs); do
  P1=$(port); P2=$(port)
  printf "listener $P1 127.0.0.1\nallow_anonymous true\n" > $dir/m1.conf
  printf "listener $P2 127.0.0.1\nallow_anonymous true\n" > $dir/m2.conf
  /usr/sbin/mosquitto -c $dir/m1.conf >/dev/null 2>&1 & m1=$!
  /usr/sbin/mosquitto -c $dir/m2.conf >/dev/null 2>&1 & m2=$!
  $bin/kvsim --transport udp --module KV-432:1 --ain-ramp 0=1,20,1 > $dir/sim.out 2>&1 & sim=$!
  sleep 0.5; U=$(head -1 $dir/sim.out)
  printf "[Gateway]\nname = t\n[Broker]\nhost = 127.0.0.1\ntls = off\nport = $P1, $P2\n[Bus lan]\nkind = lan\nip = 127.0.0.1\ntimeout = 100\nudp port = $U\nmodules = 1\nain period = 100\n" > $dir/g.conf
  $bin/kvgate --config $dir/g.conf > $dir/g.log 2>&1 & gw=$!
  timeout 10 mosquitto_sub -p $P1 -C 1 -t kv/t/lan/1/ain/0 > /dev/null
  kill -9 $m1; wait $m1 2>/dev/null; t0=$(date +%s.%N)
  timeout 10 mosquitto_sub -p $P2 -C 1 -t kv/t/lan/1/ain/0 > /dev/null
  t1=$(date +%s.%N)
  echo "run $r: $(python3 -c "print(round($t1-$t0,3))") s"
  kill $gw; wait $gw 2>/dev/null; kill $sim $m2; wait 2>/dev/null
done
rm -rf $dir
