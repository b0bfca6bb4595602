#pragma once
// The settings panel over the personal centre: avatar, nickname and password rows. The
// avatar row opens the photo picker; the picked and cropped photo is scaled to 184 x 184,
// sent to the passport as Base64 JPEG and, once accepted, becomes the cached avatar.
#include "ComPlatfrom/kit/TableView.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/Album.h"
#include "ComPlatfrom/view/FormScreenOpener.h"

#include <memory>

namespace stage::account {

class SetViewDelegate {
public:
    virtual ~SetViewDelegate() = default;
    virtual void cancleSetView() = 0;
};

class SetView : public View,
                public TableViewDataSource,
                public TableViewDelegate,
                public LoadDataDelegate,
                public AlbumProtocol {
public:
    static constexpr int kTableTag = 5075;
    static constexpr int kAlbumTag = 5062;
    static constexpr int kSetNickTag = 5064;
    static constexpr int kSetNewPwdTag = 5065;
    static constexpr int64_t kUploadType = 12;
    static constexpr int kAvatarSide = 184;
    static constexpr int kJpegQuality = 10;
    static constexpr double kAlbumSlide = 0.3;
    static constexpr double kUploadDelay = 0.5;

    static std::shared_ptr<SetView> create();
    ~SetView() override;
    // Held weakly: the opener holds the panel in its view tree.
    void setDelegate(const std::shared_ptr<SetViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<View>& mMainView() const { return mainView_; }
    const std::shared_ptr<Bitmap>& mPhotoImg() const { return photoImg_; }
    const std::shared_ptr<TableView>& tableView() const { return table_; }

    int numberOfSectionsInTableView(TableView& table) override;
    int numberOfRowsInSection(TableView& table, int section) override;
    std::shared_ptr<View> cellForRowAtIndexPath(TableView& table, IndexPath path) override;
    double heightForRowAtIndexPath(TableView& table, IndexPath path) override;
    void didSelectRowAtIndexPath(TableView& table, IndexPath path) override;

    void imageAlbumDidFinished(View* album, const std::shared_ptr<Bitmap>& image) override;
    void imageAlbumDidCancel(View* album) override;
    void runActionForEnterAlbum(View* album);
    void runActionForExitAlbum(View* album);
    // The upload of an avatar.
    void replaceImage(const std::shared_ptr<Bitmap>& image);
    // Writes mPhotoImg to the avatar file; false when it could not.
    bool saveImage();
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;
    void loadUserImgFinish();

    void cancleSetNick(bool cancelled);
    void cancleSetNewPwd(bool cancelled);
    void clickBack();
    void runOrientation(int64_t orientation, Size size);

private:
    explicit SetView(const Rect& frame) : View(frame) {}
    void build(Size screen);
    void openFormScreen(FormScreenKind kind, int tag);
    void closeFormScreen(int tag);
    void uploadFailed(int64_t code, const std::optional<std::string>& text);

    std::shared_ptr<View> body_;
    std::shared_ptr<View> mainView_;
    std::shared_ptr<TableView> table_;
    std::shared_ptr<Bitmap> photoImg_;
    std::weak_ptr<SetViewDelegate> delegate_;
    bool observingPhoto_ = false;
    // The form screens open now, by tag.
    OpenedFormScreen nick_;
    OpenedFormScreen password_;
};

}  // namespace stage::account
