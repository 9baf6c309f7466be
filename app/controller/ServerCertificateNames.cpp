// The server certificate's extra names: installed for vpnd, which issues its certificate for them
// at its start.
#include <algorithm>

#include "app/controller/ServerFiles.h"
#include "app/controller/SystemFileInstall.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/FileContents.h"
#include "foundation/ServerNames.h"

bool VPN_VantorelAppDelegate::setExtraServerNames(const std::vector<std::string>& names) {
    if (!std::ranges::all_of(names, foundation::isServerName)) return false;
    bool done = false;
    performUserAction(kAddServerNameAction, [this, &names, &done] {
        beginPart(ActionPart::ServerNames);
        const bool staged =
            installSystemFile(*this, kExtraServerNames, [&names](const std::string& stagingPath) {
                return foundation::writeFileAtomically(stagingPath,
                                                       foundation::serverNamesText(names));
            });
        // vpnd reads the names when it starts; one that runs is restarted as the switch would.
        if (staged && !userActionEnded() && checkVPND()) {
            stopServer();
            if (!userActionEnded() && !checkVPND()) startServer();
        }
        setState();
        done = staged && !userActionEnded();
    });
    return done;
}
