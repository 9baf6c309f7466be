// What a screen reader sees of an application: its accessible tree read over AT-SPI, one line per
// object, "ROLE<TAB>NAME<TAB>STATES<TAB>ACTIONS", indented by depth.
//
//   atspi_tree_reader APPLICATION_NAME
//
// The accessibility bus is found through the session bus (DBUS_SESSION_BUS_ADDRESS). Waits up
// to a bound for the application to register and show a window; exits 1 when it does not.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr int kCallMilliseconds = 5000;
constexpr int kWaitTenths = 600;

struct Object {
    QString service;
    QString path;
};

QDBusMessage call(QDBusConnection& bus, const Object& object, const char* interface,
                  const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallMilliseconds);
}

QVariant property(QDBusConnection& bus, const Object& object, const char* interface,
                  const char* name) {
    const QDBusMessage reply = call(bus, object, "org.freedesktop.DBus.Properties", "Get",
                                    {QString(interface), QString(name)});
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QList<Object> children(QDBusConnection& bus, const Object& object) {
    const QDBusMessage reply = call(bus, object, kAccessible, "GetChildren");
    QList<Object> found;
    if (reply.type() != QDBusMessage::ReplyMessage) return found;
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.push_back({service, path.path()});
    }
    list.endArray();
    return found;
}

QString text(QDBusConnection& bus, const Object& object, const char* method) {
    const QDBusMessage reply = call(bus, object, kAccessible, method);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                      : QString();
}

// The states a test looks at, by their AT-SPI numbers.
QString states(QDBusConnection& bus, const Object& object) {
    const QDBusMessage reply = call(bus, object, kAccessible, "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    QList<uint> words;
    const auto array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        uint word = 0;
        array >> word;
        words << word;
    }
    array.endArray();
    const auto has = [&words](int state) {
        const auto word = static_cast<qsizetype>(state / 32);
        return word < words.size() && (words[word] >> (state % 32) & 1u) != 0;
    };
    const struct {
        int number;
        const char* name;
    } named[] = {{7, "editable"}, {8, "enabled"},      {11, "focusable"},
                 {12, "focused"}, {26, "single-line"}, {30, "visible"}};
    QStringList shown;
    for (const auto& state : named) {
        if (has(state.number)) shown << state.name;
    }
    return shown.join(',');
}

QString actions(QDBusConnection& bus, const Object& object) {
    const int count = property(bus, object, "org.a11y.atspi.Action", "NActions").toInt();
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QDBusMessage reply = call(bus, object, "org.a11y.atspi.Action", "GetName", {i});
        if (reply.type() == QDBusMessage::ReplyMessage)
            names << reply.arguments().value(0).toString();
    }
    return names.join(',');
}

void print(QDBusConnection& bus, const Object& object, int depth) {
    const QString line = QString(depth * 2, ' ') + text(bus, object, "GetRoleName") + '\t' +
                         property(bus, object, kAccessible, "Name").toString() + '\t' +
                         states(bus, object) + '\t' + actions(bus, object);
    std::printf("%s\n", line.toUtf8().constData());
    for (const Object& child : children(bus, object)) print(bus, child, depth + 1);
}

// The application of that name once it shows a window, on the registry's desktop.
std::optional<Object> findApplication(QDBusConnection& bus, const QString& name) {
    const Object desktop{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    for (const Object& application : children(bus, desktop)) {
        if (property(bus, application, kAccessible, "Name").toString() == name &&
            !children(bus, application).isEmpty()) {
            return application;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: atspi_tree_reader APPLICATION_NAME\n");
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusMessage address =
        call(session, {"org.a11y.Bus", "/org/a11y/bus"}, "org.a11y.Bus", "GetAddress");
    if (address.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "atspi_tree_reader: no accessibility bus: %s\n",
                     qPrintable(address.errorMessage()));
        return 1;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(address.arguments().value(0).toString(), "a11y");
    if (!bus.isConnected()) {
        std::fprintf(stderr, "atspi_tree_reader: cannot connect to the accessibility bus %s\n",
                     qPrintable(address.arguments().value(0).toString()));
        return 1;
    }
    for (int tenth = 0; tenth < kWaitTenths; ++tenth) {
        if (const auto found = findApplication(bus, name)) {
            print(bus, *found, 0);
            return 0;
        }
        QThread::msleep(100);
    }
    std::fprintf(stderr, "atspi_tree_reader: no application \"%s\" with a window on the bus\n",
                 qPrintable(name));
    return 1;
}
