# SPDX-License-Identifier: MIT
# Cost of the timer rows by number of timers, from the suite's growth data.
# gnuplot -e "data='build-bench/timer-growth'" -e "out='docs/timer-growth.png'" bench/timer-growth.gp
if (!exists("data")) data = 'build-bench/timer-growth'
if (!exists("out")) out = 'docs/timer-growth.png'

set terminal pngcairo size 1400,560 font ",10" noenhanced
set output out
set datafile separator "\t"
set datafile missing "?"
set logscale x
set xrange [6:160000]
set xtics ("10" 10, "100" 100, "1,000" 1000, "10,000" 10000, "100,000" 100000)
set xlabel "timers in the table"
set grid
set key top left box opaque
set multiplot layout 1,2

# Ours solid, the reference dashed (even and odd columns); one colour per pair.
set title "By-id operations: ours against libuv (CPU ns per operation pair)"
set ylabel "ns per pair"
set logscale y
set yrange [10:5000]
plot for [i=2:9:2] data.'-byid.tsv' using 1:i with linespoints lw 2 pt 7 ps 0.8 dt 1 lc (i-2)/2+1 title columnhead(i), \
     for [i=3:9:2] data.'-byid.tsv' using 1:i with linespoints lw 2 pt 6 ps 0.8 dt 2 lc (i-3)/2+1 title columnhead(i)

set title "Pass over the table: ours against a bare loop (CPU ns per record)"
set ylabel "ns per record"
unset logscale y
set yrange [0:*]
set offsets graph 0, 0, 0.4, 0
set key top right
plot for [i=2:5:2] data.'-pass.tsv' using 1:i with linespoints lw 2 pt 7 ps 0.8 dt 1 lc (i-2)/2+1 title columnhead(i), \
     for [i=3:5:2] data.'-pass.tsv' using 1:i with linespoints lw 2 pt 6 ps 0.8 dt 2 lc (i-3)/2+1 title columnhead(i)

unset multiplot
