#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "app/mpriscontrol.h"

namespace tavimo {

// The player on the session bus as org.mpris.MediaPlayer2.tavimo, for media keys, the desktop's
// media applet and playerctl. A thin layer: MprisControl does the work.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.tavimo";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(MprisControl& control);
    ~MprisService() override;

    // Joins the session bus named by DBUS_SESSION_BUS_ADDRESS (RunPlayer sets it, so that no
    // bus is ever started). False, and nothing said, when there is none.
    bool Connect();

    MprisControl& Control() { return control_; }
    // The properties of the Player interface as they are now, Position aside.
    QVariantMap PlayerProperties();
    QVariantMap Metadata();
    // Track numbers as the object paths the desktop is given.
    static QDBusObjectPath TrackId(int track);
    static int TrackFromId(const QDBusObjectPath& id);

    // Sends PropertiesChanged for whatever changed since the last look.
    void Refresh();

private:
    MprisControl& control_;
    QDBusConnection bus_;
    QTimer watch_;
    QVariantMap last_;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService* service);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const { return QStringLiteral("tavimo"); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const { return {QStringLiteral("audio/mpeg")}; }

public slots:
    void Raise();
    void Quit();

private:
    MprisService* service_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MprisPlayerAdaptor(MprisService* service);

    QString PlaybackStatus() const { return C().PlaybackStatus(); }
    QString LoopStatus() const { return C().LoopStatus(); }
    void SetLoopStatus(const QString& status);
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    bool Shuffle() const { return C().Shuffle(); }
    void SetShuffle(bool shuffle);
    QVariantMap Metadata() const { return service_->Metadata(); }
    double Volume() const { return C().Volume(); }
    void SetVolume(double volume);
    qlonglong Position() const { return C().Position(); }
    bool CanGoNext() const { return C().CanGoNext(); }
    bool CanGoPrevious() const { return C().CanGoPrevious(); }
    bool CanPlay() const { return C().CanPlay(); }
    bool CanPause() const { return C().CanPause(); }
    bool CanSeek() const { return C().CanSeek(); }
    bool CanControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong Position);

private:
    MprisControl& C() const { return service_->Control(); }
    // After an action: the changes go out at once rather than at the next look.
    void Done() { service_->Refresh(); }

    MprisService* service_;
};

}  // namespace tavimo
