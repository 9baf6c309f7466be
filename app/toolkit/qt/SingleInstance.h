// One running application per user and machine: a later launch hands over to the running one,
// which brings its window to the front, and ends.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace toolkit {

class SingleInstance final : public QObject {
  public:
    // The instance's socket and lock file lie in `folder`, which must be a folder of this user's
    // that no one else may enter: the user's runtime folder (XDG_RUNTIME_DIR) when there is one
    // such, the folder "vpn-quillon" in the user's cache folder otherwise, made when missing.
    explicit SingleInstance(QString folder = defaultFolder());
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static QString defaultFolder();

    // True when this process is now the running instance: none ran, or the one that ran was
    // killed and left its socket behind, or the folder is not private (then, as reported on
    // standard error, without a handover socket). False once a running instance of the same user
    // has been asked to come to the front and has said so. A socket that cannot be served is
    // reported on standard error, and the process runs on as an instance that no later launch
    // reaches.
    bool claim();

    // Called each time a later launch hands over.
    void onHandover(std::function<void()> handover) { handover_ = std::move(handover); }

    QString socketPath() const { return folder_ + "/" + baseName_ + ".socket"; }

  private:
    bool handOver();
    // Listens on the socket; errno tells why not.
    bool listen();
    void acceptPeers();
    void serve(int peer);

    QString folder_;
    QString baseName_;
    // A plain Unix socket, not Qt Network's local server: that library and the Kerberos and
    // proxy libraries it brings would be loaded by every launch for these few bytes.
    int listening_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    std::function<void()> handover_;
};

}  // namespace toolkit
