#!/bin/sh
# The lines of a stop of the server, each run through its own /bin/sh -c as the controller runs
# them, the kill line built from the daemon query's output: the server control benchmark's
# baseline.
query="ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2"
/bin/sh -c 'rm -Rf /Library/StartupItems/VPN'
ids=$(/bin/sh -c "$query")
# The kill line carries every id, separated by blanks, and ends with a line feed.
if [ -n "$ids" ]; then
    /bin/sh -c "kill -9  $(echo $ids)
"
fi
# As the controller does, the query looks again every 20 ms for two seconds at most until the killed
# daemon has left the process list (its guardian reaps it once the machine is put back).
tries=100
while [ -n "$(/bin/sh -c "$query")" ] && [ "$tries" -gt 0 ]; do
    sleep 0.02
    tries=$((tries - 1))
done
if [ -z "$(/bin/sh -c "$query")" ]; then
    /bin/sh -c '/bin/rm -f /var/log/ppp/vpnd.log'
fi
