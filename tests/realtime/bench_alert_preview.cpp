// Plays every alert sound the terminal ships, then speaks one English and one Spanish sentence,
// through the same platform the terminal uses. For a person at a machine with speakers:
//   cmake --build build --target bench_alert_preview && build/tests/bench_alert_preview
// It prints how each sound ended; "host alert" means the sound could not be played.
#include "features/realtime/data/default_pos_realtime_platform.h"
#include "features/realtime/data/qt_realtime_outputs.h"
#include "features/realtime/domain/pos_alert_sounds.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace quorvale;

namespace {

// Tells how a sound ended, then hands it to the terminal's own sound output.
class ReportingSink : public QtMultimediaAlertSoundSink
{
public:
    void play(const QString &asset, Done done) override
    {
        QtMultimediaAlertSoundSink::play(asset, [done](Outcome outcome) {
            static const char *names[] = {"finished", "failed", "stopped"};
            std::printf("  ... %s\n", names[static_cast<int>(outcome)]);
            done(outcome);
        });
    }
    void playSystemAlert() override
    {
        std::printf("  ... host alert\n");
        QtMultimediaAlertSoundSink::playSystemAlert();
    }
};

QCoro::Task<> preview(DefaultPOSRealtimePlatform &platform)
{
    QStringList assets;
    for (const PosAlertSoundOption &option : posAlertSoundOptions())
        assets.append(option.asset);
    assets.append(posAlertRejectSoundAsset());
    for (const QString &asset : std::as_const(assets)) {
        QElapsedTimer clock;
        clock.start();
        std::printf("%s\n", qPrintable(asset));
        std::fflush(stdout);
        auto played = platform.playAlert(asset);
        co_await std::move(played);
        std::printf("  %lld ms\n", static_cast<long long>(clock.elapsed()));
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    }
    const QList<std::pair<QString, QString>> sentences{
        {posTextToSpeechLanguageCode("en"), "Table 4: new order 12 is waiting for acceptance"},
        {posTextToSpeechLanguageCode("es"), "Mesa 4: el pedido 12 espera aceptación"},
    };
    for (const auto &[locale, text] : sentences) {
        std::printf("speak %s: %s\n", qPrintable(locale), qPrintable(text));
        std::fflush(stdout);
        auto spoken = platform.speak(locale, text);
        co_await std::move(spoken);
        co_await QCoro::sleepFor(std::chrono::seconds(5));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    DefaultPOSRealtimePlatform platform(std::make_unique<ReportingSink>(),
                                        std::make_unique<QtTextToSpeechSink>());
    QTimer::singleShot(0, &app, [&] {
        [](DefaultPOSRealtimePlatform &p) -> QCoro::Task<> {
            co_await preview(p);
            QCoreApplication::quit();
        }(platform);
    });
    return app.exec();
}
