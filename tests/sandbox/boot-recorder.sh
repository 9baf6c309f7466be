#!/bin/sh
# Stands in for the startup-items runner in the checks: notes each boot inside the machine, a
# moment late, so that a start that does not wait for the boot to end shows.
sleep 0.5
echo boot >>/var/log/boots
