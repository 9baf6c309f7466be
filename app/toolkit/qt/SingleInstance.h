// One running application per user and machine: a later launch hands over to the running one,
// which brings its window to the front, and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace toolkit {

class SingleInstance final : public QObject {
  public:
    // The instance's socket and lock file lie in `folder`: the user's runtime folder
    // (XDG_RUNTIME_DIR) when there is one, the temporary folder otherwise.
    explicit SingleInstance(QString folder = defaultFolder());

    static QString defaultFolder();

    // True when this process is now the running instance: none ran, or the one that ran was
    // killed and left its socket behind. False once a running instance of the same user has
    // been asked to come to the front and has said so. A socket that cannot be served is
    // reported on standard error, and the process runs on as an instance that no later launch
    // reaches.
    bool claim();

    // Called each time a later launch hands over.
    void onHandover(std::function<void()> handover) { handover_ = std::move(handover); }

    QString socketPath() const { return folder_ + "/" + baseName_ + ".socket"; }

  private:
    bool handOver();
    void serve(class QLocalSocket* peer);

    QString folder_;
    QString baseName_;
    QLocalServer server_;
    std::function<void()> handover_;
};

}  // namespace toolkit
