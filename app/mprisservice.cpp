/*
 * Puts the player on the D-Bus session bus under the MPRIS names. MprisService owns the connection
 * and exports the two adaptors, which read from and act on MprisControl. Nothing is exported until
 * Connect succeeds. From then on a 200 ms timer calls Refresh, which snapshots the Player
 * properties, compares them with the previous snapshot and sends one PropertiesChanged signal that
 * carries only the differences. Each adaptor action also calls Refresh at once, and seeks are
 * reported through the Seeked signal because Position is left out of the snapshot.
 */
#include "app/mprisservice.h"

#include <QDBusMessage>

#include "common/qt/qtext.h"

namespace tavimo {

namespace {

// How often the properties are compared for changes: a changing lyric line or the end of a song
// reaches the desktop within this.
constexpr int kWatchMs = 200;
const char* const kPropertiesInterface = "org.freedesktop.DBus.Properties";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";

}  // namespace

MprisService::MprisService(MprisControl& control)
    : QObject(&control), control_(control), bus_(QStringLiteral("tavimo-none")) {
    // The adaptors take this service as their QObject parent and are exported by the
    // ExportAdaptors flag in Connect.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    watch_.setInterval(kWatchMs);
    connect(&watch_, &QTimer::timeout, this, &MprisService::Refresh);
}

MprisService::~MprisService() {
    if (bus_.isConnected()) {
        bus_.unregisterService(QString::fromLatin1(kServiceName));
        QDBusConnection::disconnectFromBus(bus_.name());
    }
}

bool MprisService::Connect() {
    // The start-up has named the bus (or none) so that nothing starts one.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // An unset address, or one starting with disabled:, means there is no bus, and Connect returns
    // false without trying to connect.
    if (address.isEmpty() || address.startsWith(QLatin1String("disabled:"))) return false;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("tavimo-mpris"));
    // The object is exported before the service name is claimed, so the name never appears without
    // the object behind it.
    if (!bus.isConnected() ||
        !bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QString::fromLatin1(kServiceName))) {
        // Dropping the named connection on failure leaves the connection name free for a later
        // attempt.
        QDBusConnection::disconnectFromBus(bus.name());
        return false;
    }
    bus_ = bus;
    // Starting from the current state means the first timer tick reports only what changed after
    // connecting.
    last_ = PlayerProperties();
    watch_.start();
    return true;
}

QDBusObjectPath MprisService::TrackId(int track) {
    // Zero or negative numbers map to the MPRIS NoTrack path; track 7 becomes /org/tavimo/song/7.
    if (track <= 0)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/org/tavimo/song/") + QString::number(track));
}

int MprisService::TrackFromId(const QDBusObjectPath& id) {
    const QString prefix = QStringLiteral("/org/tavimo/song/");
    const QString path = id.path();
    // Any other path, including NoTrack, gives 0, and so does a non-numeric tail such as
    // /org/tavimo/song/x.
    if (!path.startsWith(prefix)) return 0;
    bool ok = false;
    const int track = path.mid(prefix.size()).toInt(&ok);
    return ok ? track : 0;
}

QVariantMap MprisService::Metadata() {
    QVariantMap data;
    const int track = control_.Track();
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(track)));
    // With no current song the map holds only the NoTrack id.
    if (track == 0) return data;
    data.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong{control_.Length()}));
    data.insert(QStringLiteral("xesam:title"), control_.Title());
    data.insert(QStringLiteral("xesam:url"), control_.Url());
    // The current lyric line rides along as xesam:asText. When the line empties, the key
    // disappears, and Refresh sees that as a changed Metadata.
    if (const QString line = control_.LyricLine(); !line.isEmpty())
        data.insert(QStringLiteral("xesam:asText"), line);
    return data;
}

QVariantMap MprisService::PlayerProperties() {
    return {
        {QStringLiteral("PlaybackStatus"), control_.PlaybackStatus()},
        {QStringLiteral("LoopStatus"), control_.LoopStatus()},
        {QStringLiteral("Shuffle"), control_.Shuffle()},
        {QStringLiteral("Volume"), control_.Volume()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("CanGoNext"), control_.CanGoNext()},
        {QStringLiteral("CanGoPrevious"), control_.CanGoPrevious()},
        {QStringLiteral("CanPlay"), control_.CanPlay()},
        {QStringLiteral("CanPause"), control_.CanPause()},
        {QStringLiteral("CanSeek"), control_.CanSeek()},
    };
}

void MprisService::Refresh() {
    if (!bus_.isConnected()) return;
    const QVariantMap now = PlayerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // A key absent from last_ yields an invalid QVariant, which differs from any real value,
        // so the key is sent.
        if (last_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    last_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the PropertiesChanged signature: the interface name, the changed values
    // and an empty list of invalidated properties.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::Identity() const {
    return Ui("Tavimo音乐播放器");
}

void MprisRootAdaptor::Raise() {
    service_->Control().Raise();
}

void MprisRootAdaptor::Quit() {
    service_->Control().Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {
    connect(&service->Control(), &MprisControl::seeked, this,
            [this] { emit Seeked(C().Position()); });
}

void MprisPlayerAdaptor::SetLoopStatus(const QString& status) {
    C().SetLoopStatus(status);
    Done();
}

void MprisPlayerAdaptor::SetShuffle(bool shuffle) {
    C().SetShuffle(shuffle);
    Done();
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    C().SetVolume(volume);
    Done();
}

void MprisPlayerAdaptor::Play() {
    C().Play();
    Done();
}

void MprisPlayerAdaptor::Pause() {
    C().Pause();
    Done();
}

void MprisPlayerAdaptor::PlayPause() {
    C().PlayPause();
    Done();
}

void MprisPlayerAdaptor::Stop() {
    C().Stop();
    Done();
}

void MprisPlayerAdaptor::Next() {
    C().Next();
    Done();
}

void MprisPlayerAdaptor::Previous() {
    C().Previous();
    Done();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    C().Seek(Offset);
    Done();
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    // A track id that is not one of ours reaches the control as track 0.
    C().SetPosition(MprisService::TrackFromId(TrackId), Position);
    Done();
}

}  // namespace tavimo
