#include "skin/skinchooser.h"

#include "common/files.h"
#include "skin/skinpicture.h"

namespace tavimo {

namespace {

// The file's bytes; empty when it cannot be read or is too large to be a sensible picture.
std::string ReadPictureBytes(const LocalText& path) {
    std::string bytes;
    if (!ReadWholeFile(path, kMaxSkinBytes, bytes)) bytes.clear();
    return bytes;
}

}  // namespace

SkinChooser::SkinChooser(SkinnedWindow& main, std::function<SkinnedWindow*()> lyricsWindow,
                         Dialogs& dialogs, const ProgramFiles& files)
    : QObject(&main),
      main_(main),
      lyricsWindow_(std::move(lyricsWindow)),
      dialogs_(dialogs),
      files_(files) {}

void SkinChooser::ChooseSkin() {
    const std::vector<LocalText> chosen = dialogs_.OpenFiles(
        Local("打开图片文件"), Local("图片文件（*.bmp；*.jpg；*.gif）|*.bmp;*.jpg;*.gif"), false);
    if (chosen.empty()) return;
    const LocalText& path = chosen.front();
    const std::string bytes = ReadPictureBytes(path);
    const QPixmap picture = DecodeSkinPicture(bytes);
    main_.SetBackground(picture);
    if (SkinnedWindow* lyrics = lyricsWindow_ ? lyricsWindow_() : nullptr)
        lyrics->SetBackground(picture);
    if (dialogs_.Message(Local("皮肤设置完成，是否设置为默认皮肤？"), Local("询问："), kMbYesNo) !=
        kAnswerYes)
        return;
    // Kept byte for byte, whatever it holds: the same bytes show the same way at the next start.
    WriteFileAtomic(files_.SkinFile(), bytes);
}

}  // namespace tavimo
