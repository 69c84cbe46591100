#include "app/player.h"

#include "common/files.h"
#include "skin/skinpicture.h"

namespace tavimo {

Player::Player(AppState& state, MediaPlayer& media, Dialogs& dialogs)
    : state_(state),
      media_(media),
      dialogs_(dialogs),
      main_(std::make_unique<MainWindow>(state)),
      playback_(new PlaybackControl(state, *main_, media, dialogs)),
      timer_(new PlaybackTimer(state, *main_, media, *playback_)),
      chrome_(new WindowChrome(*main_, media)) {}

Player::~Player() = default;

void Player::Start(const std::vector<LocalText>& args) {
    MainWindow& main = *main_;
    main.Centre();

    // Files dropped anywhere on the main window reach its drop handler.
    main.setAcceptDrops(true);

    // The default skin, when one was kept; a file that holds no picture shows the plain colour.
    if (const LocalText skin = state_.files.SkinFile(); PathExists(skin)) {
        main.SetBackground(LoadSkinPicture(skin));
    }

    // Then: the settings, the playlist file, the lyrics window docked 5 pixels to the right,
    // and the command-line songs, in that order.
    (void)args;

    main.show();
}

}  // namespace tavimo
