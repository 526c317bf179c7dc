#pragma once
// KUserDetailView: the older zone header, in one of two parts. Part 0 shows the profile (head
// image, name, signature, liked and listened counts); part 1 the fans, follows and photos counts
// and the follow button, which follows or unfollows the shown user and keeps its caption in
// step. Taps of the other controls go to the imageClickedDelegate.

#include "View.h"

#include <memory>

class Account;
class ImageClickedDelegate;
class UIAsyncImageView;
class UserRelation;
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class KUserDetailView : public ui::View {
    Q_OBJECT
public:
    enum Part { ProfilePart = 0, CountsPart = 1 };
    enum Context { ContextRelationship = 1, ContextFollow, ContextUnfollow };
    // The tagged subviews of each part.
    enum Tag { TagHead = 1, TagName = 2, TagSignature = 3, TagFans = 7, TagFollows = 8, TagPhotos = 9 };

    explicit KUserDetailView(Part part, const QRectF &frame = QRectF(0, 0, 320, 120));
    ~KUserDetailView() override;

    // Not owned; must outlive the view or be cleared first.
    void setImageClickedDelegate(ImageClickedDelegate *delegate) { imageClickedDelegate_ = delegate; }

    void reDraw(const std::shared_ptr<Account> &account);
    void onFocus(ui::View *sender);
    void onImageClick(ui::View *sender);
    void doAction(int context);
    void cancelRequest();

    Part part() const { return part_; }
    bool isFollowed() const { return followed_; }
    UserRelation *relation() const { return m_ur.get(); }
    std::shared_ptr<Account> user() const { return m_user; }

    UIAsyncImageView *userDetailHeadView = nullptr;
    ui::Button *focusButton = nullptr;
    ui::Button *fansButton = nullptr;
    ui::Button *followsButton = nullptr;
    ui::Button *photosButton = nullptr;
    ui::Label *labelFavouriteCount = nullptr;
    ui::Label *labelListenCount = nullptr;
    ui::ImageView *imageViewLike = nullptr;
    ui::Label *labelEditText = nullptr;
    ui::ImageView *imageViewEditProfile = nullptr;

private:
    void buildProfilePart();
    void buildCountsPart();
    void setTaggedText(int tag, const QString &text);
    void onRelationStatus(int context, int status);

    Part part_;
    ImageClickedDelegate *imageClickedDelegate_ = nullptr;
    std::shared_ptr<Account> m_user;
    std::unique_ptr<UserRelation> m_ur;
    bool followed_ = false;
};
