#pragma once
// The login screen when no automatic login applies: one-tap registration for a new player,
// login with the first saved account for a returning one, the account login screen for
// any other account, and the drop-down list of saved accounts to choose or delete.
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Alert.h"
#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/kit/TableView.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/NormalLogin.h"

#include <memory>
#include <vector>

namespace stage::account {

class Bitmap;
class Button;
class ImageView;
class Label;

class FirstLoginDelegate {
public:
    virtual ~FirstLoginDelegate() = default;
    virtual void closeFirstLogin() = 0;
};

class FirstLogin : public Controller,
                   public TableViewDataSource,
                   public TableViewDelegate,
                   public NormalLoginDelegate,
                   public LoadDataDelegate,
                   public AlertDelegate {
public:
    static constexpr int kNormalLoginTag = 5074;
    static constexpr int kLeftButtonTag = 5078;
    static constexpr int kCaptionPanelTag = 5081;
    static constexpr int kAccountBoxTag = 5085;
    static constexpr int kTypeIconTag = 5086;
    static constexpr int kAccountLabelTag = 5087;
    static constexpr int kDeleteButtonTag = 6080;
    static constexpr int kTemporaryAccountAlertTag = 20150313;
    static constexpr int64_t kQuickRegisterType = 0;
    static constexpr int64_t kLoginType = 4;

    static std::shared_ptr<FirstLogin> create();
    void setDelegate(std::shared_ptr<FirstLoginDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<View>& mBgView() const { return bgView_; }
    const std::shared_ptr<View>& mMainView() const { return mainView_; }
    const std::vector<std::shared_ptr<UserInfo>>& mUserList() const { return userList_; }
    const std::shared_ptr<TableView>& mExpandView() const { return expandView_; }
    const std::string& mSavePwd() const { return savePwd_; }
    const std::shared_ptr<View>& container() const { return container_; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void clickNewUserButton();
    void clickOldUserButton();
    void expandUserList();
    void clickDelete(int tag);
    void updateView();

    int numberOfSectionsInTableView(TableView& table) override;
    int numberOfRowsInSection(TableView& table, int section) override;
    std::shared_ptr<View> cellForRowAtIndexPath(TableView& table, IndexPath path) override;
    double heightForRowAtIndexPath(TableView& table, IndexPath path) override;
    void didSelectRowAtIndexPath(TableView& table, IndexPath path) override;

    void cancleNormalLogin(const ViewPtr& view) override;
    void delayLogin();
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;
    void alertViewClickedButtonAtIndex(Alert& alert, int index) override;
    void runEndAnimation();
    // The temporary-account card: drawn now, written into the album folder on a worker;
    // a failed write shows the "保存图片" alert.
    void saveImageToAlbum(const std::string& account, const std::string& password);
    // The card as the album receives it: opaque, two pixels per point of the screen.
    static std::shared_ptr<Bitmap> renderTemporaryAccountCard(const std::string& account, const std::string& password);
    // Where the card of an account goes.
    static std::string cardPath(const std::string& account);

    bool shouldAutorotate() override;
    int preferredInterfaceOrientationForPresentation() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    FirstLogin() = default;
    std::shared_ptr<FirstLogin> self();
    void createPortraitAndLandscape(Size screen);
    bool isNewPlayerMode() const;
    void openNormalLogin();
    void loginWithFirstAccount();
    void quickRegisterReply(const BridgeValue* reply);
    void loginReply(const BridgeValue* reply);
    double listHeight() const;
    void storeList();
    void imageDidFinishSaving(bool saved);

    std::shared_ptr<FirstLoginDelegate> delegate_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> mainView_;
    std::vector<std::shared_ptr<UserInfo>> userList_;
    std::shared_ptr<TableView> expandView_;
    std::string savePwd_;

    std::shared_ptr<View> container_;
    std::shared_ptr<Button> leftButton_;
    std::shared_ptr<View> captionPanel_;
    std::shared_ptr<View> accountBox_;
    std::shared_ptr<ImageView> typeIcon_;
    std::shared_ptr<Label> accountLabel_;
};

}  // namespace stage::account
