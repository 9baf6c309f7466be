#!/bin/sh
# The lines of a start of the server, each run through its own /bin/sh -c as the controller runs
# them: the server control benchmark's baseline.
#
#   start-server.sh RESOURCE_FOLDER    the application bundle's resource folder (no single quote)
resources=$1
[ -e /var/log/ppp/vpnd.log ] || /bin/sh -c '/usr/bin/touch /var/log/ppp/vpnd.log'
/bin/sh -c '/bin/mkdir /Library/StartupItems/VPN'
/bin/sh -c "/bin/cp -f '$resources/startupScript' /Library/StartupItems/VPN/VPN"
/bin/sh -c '/usr/sbin/chown root:wheel /Library/StartupItems/VPN/VPN'
/bin/sh -c '/bin/chmod 755 /Library/StartupItems/VPN/VPN'
/bin/sh -c "/bin/cp -f '$resources/StartupParameters.plist' /Library/StartupItems/VPN/StartupParameters.plist"
/bin/sh -c '/usr/sbin/vpnd &'
