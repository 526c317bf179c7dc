#pragma once
// The live room screen. Opening it asks the API server for the room's signalling address (after
// the room detail when only an address is known), opens the signalling connection, logs in and
// joins (with the room's stored password, or the one the password prompt asks for). Every
// signalling message then goes through doSocketMessage: chat lines into the three chat lists,
// join and leave lines, the singer's turn changes, server orders to leave. A 1-second room timer
// shows the song's time and sends the singer's heartbeats; a lost signalling connection asks to
// reconnect. The singer's audio and video go through the room's media seam (LiveRoomMedia).
//
// One room screen runs at a time (isRunning). Main thread only.

#include "AlertViewDelegate.h"
#include "ChatTableViewDelegate.h"
#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "LiveCountDownView.h"
#include "ScrollViewDelegate.h"

#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class ChatTableView;
class FeedBack;
class LiveRoomMedia;
class LiveSheetChoice;
class LiveServer;
class LiveUser;
class MediaParameter;
class PhotoList;
class PhotoSlideshow;
class Room;
class RoomChatInput;
class RoomGiftStage;
class RoomLyricView;
class RoomSingingView;
class RoomTonePanel;
class RoomUserBar;
class SNSCenter;
class ScoreShowView;
class SVSocketMessage;
class Song;
class SocketUser;
class UIAsyncImageView;
class UIMenuBar;
class UserHeadViewController;
namespace fnd {
struct Notification;
class Timer;
}
namespace ui {
class ActionSheet;
class Button;
class Label;
class ScrollView;
}

class VideoLivingViewController : public KBaseViewController,
                                  public ui::AlertViewDelegate,
                                  public ChatTableViewDelegate,
                                  public HatRefreshHeadDelegate,
                                  public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit VideoLivingViewController(QObject *parent = nullptr);
    ~VideoLivingViewController() override;

    // True from the first view load until the room is left or the screen goes.
    static bool isRunning();
    // Makers of the room's media (tests hand in a recording stand-in); the default is the RTMP one.
    static void registerMaker();

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- the join road ----
    void getRoomDetail();
    void getSocketInitInfo();
    void initNetworkConnection();
    void loginRoom();
    void initRommInfo();
    void alertActionPwd();
    void hasNotLogin();
    // After a login from the room's alert: back to the room, which joins again as the user.
    void rejoinAfterLogin();

    // ---- signalling ----
    void receiveNotification(const fnd::Notification &n);
    void doSocketMessage(const std::shared_ptr<SVSocketMessage> &msg);
    void addMessageToArray(ChatTableView *list, const std::shared_ptr<SVSocketMessage> &line);
    void updateTableView();

    // ---- timers, connection loss, leaving ----
    void startTimer();
    void closeTimer();
    void onTimerUpdate();
    void receiveNetException();
    void netWorkChanged();
    void reconnection();
    void disconnectAll();
    void receiveEnterBackGroundException();
    void didBecomeActive();
    void receiveInteruptException(bool began);
    void backButtonPressed();
    void backToPreview();
    void cancelPerformAndLeave();
    // Once the room is left: its requests (the room, its score, the signalling address, the
    // singer's photos, the gift catalogue and rule); then the screen's own.
    void cancelRequest() override;
    // Gives the mic back (cancelmic with my turn's mid) with this action.
    void cancelMicWithAction(int action);
    void transformToAudienceMode();
    // The listener's video button: the singer's pictures on or off (audience mode only).
    void closeVideoMode();
    // Plays the singer's video again on the standing connection, or connects again.
    void createVideoStream();
    // What the room does on each status of the engine (2 recording, 3 stopped).
    void doPlayerObserver(int status);
    bool isLyricTimerRunning() const;
    // 0 watchdog and connections, 1 also the camera and engine listeners (teardown), 2 back to
    // listening, 3 everything (signalling lost).
    void shutDownRTMP(int level);

    // ---- taking the mic and singing ----
    // "notif_reqmic": queue with this song (or change the song of my show-room turn).
    void SendReqMic(const std::shared_ptr<Song> &song);
    // The video / audio choice of the queueing sheet (0 video, 1 audio).
    void reqMicChoice(int buttonIndex);
    void showCountDownView();
    void startCountDown();
    void countDownBtnPress(int tag);
    void EnterAudioModel();
    void EnterVideoModel();
    void cancelLiving();
    void removeCountDownView();
    // My confirmation count-down is up (its panel shows, or its counter runs).
    bool isCountDownRunning() const;
    void startSinging();
    void initDarevizozu();
    void SendMusicFinish();
    // Singing view buttons: 1 the tone panel, 2 asks to leave the mic, 3 the song request panel,
    // 4 switches the camera (the button rests 2 s).
    void showToneView(int tag);
    void enableCameraBtn();
    // Video at all on this device (more than one processor core), and for my turn.
    bool hasVideoPermisson() const { return deviceCores_ > 1; }
    bool canPublishVideo() const { return hasVideoPermisson() && mediaType_ == 1; }
    // This listener may see the singer's video now: the device can, the user wants it, the
    // network allows it and the app is in front.
    bool canPlayVideo() const { return hasVideoPermisson() && hasVideoOpen_ && isWifiOff() && !isInBackground_; }
    bool isWifiOff() const;
    // The network word of the media command: "cellular", "wifi" or empty.
    QString netWord() const;

    // ---- the room's face: header, photos, lyrics, gifts ----
    void updateUserInfoView();
    void ajustUserInfoView();
    // Type 3 another singer's song, 2 my own (a show-room song change).
    void loadLyricByBzid(const QString &bzid, int type = 3);
    // The now-playing information of the device: the room with the singer (or the owner).
    void setScreenWithUser(const std::shared_ptr<SocketUser> &user);
    void showMoreButtonBadge();
    void removeAllGiftQueue();
    void getCurrentAnchorPhotoes();
    void removePhotoAsyImgages();
    void getCustomBackgroundImage();
    // The room's gift display rule, asked again at each appearance (once the room has an id).
    void askGiftShowRule();
    // Slides the title and user bars out (or back in, re-arming the 5-second hide).
    void hiddenTitleInfo(bool hide);
    void handleTap();
    bool titleHasHidden() const { return titleHasHidden_; }
    ui::View *roomUserInfoView() const { return roomUserInfoView_; }
    ui::Label *roomIDLabel() const { return roomIdLabel_; }

    // ---- chat input and sending ----
    void showTextView(const QString &text, const QString &placeHolder, bool isPrivate);
    // Moves the input bar over a keyboard of `height` points (negative: typing ended, the bar goes).
    void autoMovekeyBoard(double height);
    void hideKeyBord();
    void sendMessage();
    bool canSendMessage();
    void scrollToEnd();
    // The user card's whisper: my own input, on the private tab, addressed to `uid`.
    Q_INVOKABLE void showPrivateTextTo(const QString &uid, const QString &placeHolder);
    RoomChatInput *inputView() const;
    ui::ScrollView *chatPager() const { return chatScroll_; }
    // A swipe of the chat pager selects the tab of the page it rests on.
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    QString messageToUserID() const { return messageToUserID_; }

    // ---- bottom bar, room menu, reports, family ----
    // Tags: 1 chat, 2 gifts, 3 mic queue, 4 audience, 5 room menu, 6 invitations.
    void buttomButtonPressed(int tag);
    void showRoomMenu();
    void menuAction(const QString &title);
    void ReportIllegalRoom();
    void showReportAlert();
    void reportUser(const QString &reason);
    void applyFamily();
    void quitFromFaimly();
    void getFamilyRelationShipWithUid(const QString &uid);
    // The invitation menu and the share of its item tagged `tag` (see RoomInvitation).
    void showShareView();
    void clickAction(int tag);
    UIMenuBar *menuBar() const;
    void toRankViewController();
    // The user card: the singer's (a tap on his head) or anybody's by uid, over the whole screen.
    void onMicUserHead();
    void showHeadView(const QString &uid) override;
    // Lets the chat pager begin at `top` (its bottom stays), each list keeping its lines where
    // they were on screen as far as it can: the input lies above it while typing.
    void chatPagerFrom(double top);
    UserHeadViewController *userHeadVC() const;
    // Whether the mic queue panel is the screen on show (it tells its own requests' answers).
    bool queuePanelShown() const;
    // Asks the server to put `uid` out of the room.
    void kickUserFromRoom(const QString &uid);
    // The score of `uid`'s last song in this match room, shown in the score panel.
    void getRoomScoreInfo(const QString &uid);
    ScoreShowView *scoreView() const;
    Room *family() const { return family_; }
    ui::ActionSheet *menuSheet() const;
    ui::ActionSheet *reportSheet() const;
    ui::Button *bottomButton(int tag) const;
    // The free-gift interval of the room's gift rule (asked at entry, or pushed since), in seconds.
    int freeGiftInterval() const;
    // The chat, gift, queue, audience and more buttons together: off before the join and after a
    // lost signalling connection.
    void forbiddenBottomButton(bool enabled);
    ui::Button *moreButton2() const { return moreButton2_; }
    RoomUserBar *userBar() const { return userBar_; }
    // 榜 of a match room: above the user bar's right end, over the video area.
    ui::Button *matchRankButton() const { return matchRankButton_; }
    ui::View *titleView() const { return titleView_; }
    RoomGiftStage *giftStage() const { return giftStage_; }
    PhotoSlideshow *photoShow() const { return photoShow_; }
    UIAsyncImageView *songBackgroundView() const { return songBackgroundView_; }
    RoomLyricView *lyricView() const { return lyricView_; }
    RoomTonePanel *tonePanel() const { return tonePanel_; }
    RoomSingingView *singingView() const { return singingView_; }
    ui::View *tagIconView() const { return tagIconView_; }
    // The small panel over the video area between turns ("等待表演者") and while a listener's
    // sound buffers ("加载中..."); its text, empty while it is hidden.
    void showLoadingView(const QString &text);
    void hideLoadingView();
    QString loadingText() const;
    ui::View *videoLivingView() const { return videoLivingView_; }

    // ---- what tests and the room's panels read ----
    Room *videoRoom() const { return videoRoom_.get(); }
    std::shared_ptr<SocketUser> onMicUser() const { return onMicUser_; }
    std::shared_ptr<SocketUser> roomOwnerUser() const { return roomOwnerUser_; }
    LiveServer *liveServer() const { return liveServer_; }
    PhotoList *anchorPhotoList() const { return m_photoList.get(); }
    LiveUser *roomScore() const { return roomScore_.get(); }
    ChatTableView *publicChatTableView() const { return lists_[0]; }
    ChatTableView *privateChatTableView() const { return lists_[1]; }
    ChatTableView *giftTableView() const { return lists_[2]; }
    HatRefreshHeadView *hatView() const { return hatView_; }
    ui::View *keyboardBackView() const { return keybordBackview_; }
    ui::Label *userCountLabel() const { return userCountLabel_; }
    ui::Label *songTimeLabel() const { return songTimeLabel_; }
    ui::Label *roomNameLabel() const { return roomNameLabel_; }
    ui::Button *backButton() const { return backButton_; }
    int privateBadgeNumber() const { return badge_[1]; }
    int giftBadgeNumber() const { return badge_[2]; }
    QString badgeText(int tab) const;
    QString tempPassword() const { return tempPassword_; }
    bool isSocketConnect() const { return isSocketConnect_; }
    bool isDisconnect() const { return isDisconnect_; }
    bool isLeaveRoom() const { return isLeaveRoom_; }
    int mode() const { return mode_; }
    int mediaType() const { return mediaType_; }
    int netStatus() const { return netStatus_; }
    int heartBeatInterval() const { return heartBeatInterval_; }
    int countDownNumber() const { return countDownNumber_; }
    void setCountDownNumber(int n) { countDownNumber_ = n; }
    qint64 onMicUserExpireTime() const { return expireMs_; }
    qint64 onMicUserEscapeTime() const { return escapeMs_; }
    double onMicUserLeftTime() const { return leftMs_; }
    bool isTimerRunning() const;
    QString streamAudioUrl() const { return streamAudioUrl_; }
    QString streamVideoUrl() const { return streamVideoUrl_; }
    LiveRoomMedia *media() const { return media_.get(); }
    std::shared_ptr<Song> song() const { return song_; }
    LiveCountDownView *countDownView() const { return countDownView_; }
    bool isVideoNow() const { return isVideoNow_; }
    // The song time text for a number of seconds: "%02d:%02d", from an hour "%02d:%02d:%02d".
    static QString timeText(qint64 seconds);
    // The message a posted room notification carries (its object), or null.
    static const SVSocketMessage *postedMessage(const fnd::Notification &n);
    // Milliseconds of the app's wall clock (the test clock in tests).
    static qint64 nowMs();

    // Every toast of the room (shown through the shared toast queue).
    void uninstallTips(const QString &text);

    // ---- delegates ----
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void didDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) override;
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) override;
    void cancelPerform() override;
    void startPerform() override;
    void didSelectIndex(ChatTableView *list, const ui::IndexPath &path) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

signals:
    void tipShown(const QString &text);

private:
    void initChatTable();
    void initScrollview();
    void addHatView();
    void addNotificationObserver();
    void removeNotificationObservers();
    void onJoinAnswer(const SVSocketMessage &msg);
    void onJoinRefused(int code);
    void sendJoin();
    void sendReqMic(const std::shared_ptr<Song> &song, const QString &media);
    void showMicrophoneAlert();
    // Restarts the camera for my turn, the front one or the back one.
    void startCapture(bool front);
    void leaveWithTip(const QString &text);
    void errorTip(int code);
    std::shared_ptr<SVSocketMessage> systemLine(const QString &text) const;
    // Makes `line` a system line with this text: the system's uid, name and face.
    static void becomeSystemLine(SVSocketMessage &line, const QString &text);
    void addBadge(int tab);
    void onTalk(const std::shared_ptr<SVSocketMessage> &msg, bool privateLine);
    void onJoinBroadcast(const std::shared_ptr<SVSocketMessage> &msg);
    void onChangeMic(const std::shared_ptr<SVSocketMessage> &msg);
    void onOpenMic(const SVSocketMessage &msg);
    void onSingerMedia(const SVSocketMessage &msg);
    void onGift(const std::shared_ptr<SVSocketMessage> &msg);
    void onRoomUpdate(const SVSocketMessage &msg);
    void onRoomModify(const SVSocketMessage &msg);
    void onRoomParam(const SVSocketMessage &msg);
    void onFamily(const std::shared_ptr<SVSocketMessage> &msg);
    void takeStreamUrls(const SVSocketMessage &msg, const QString &fallback);
    void initLiveStream();
    // The room's media, made on first use with the room's event handlers and the panel's tone.
    LiveRoomMedia &ensureMedia();
    // The video button and the tone panel speak to the media.
    void wireMediaControls();
    void updateSchedule();
    // Listening plays the singer's mix as it comes: both buses at full, whatever my turn left.
    void listenAtFullVolume();
    // The camera or the singer's pictures over the video area, shown or hidden.
    void setVideoViewHidden(bool hidden);
    void createNetConnection();
    void checkRTMPConnect();
    bool iHoldTheMic() const;
    // Whether `user` (a singer the server named) is the turn the server opened on this device: my
    // account on another device in the room sings turns of its own, which I only listen to.
    bool isMyTurn(const SocketUser *user) const;
    QString myUid() const;
    bool isShowRoom() const;
    QString roomId() const;
    void setNetStatusFromCache();
    void showReconnectAlert();
    void initFace();
    // The singer's bar instead of the title and user bars (and back).
    void showSingingView(bool show);
    // Takes the leave-the-mic question away unanswered (its turn is over).
    void dropLeaveMicQuestion();
    bool isSingingViewShown() const;
    void addBottomBar();
    void initFamily();
    void familyRequest(int kind);
    void onGiftLine(const SVSocketMessage &msg);

    static bool running_;

    // Shared with the panels and cards laid over the room, so what they change is the room's.
    std::shared_ptr<Room> videoRoom_;
    Room *family_ = nullptr;        // owned
    LiveServer *liveServer_ = nullptr;   // owned
    std::shared_ptr<SocketUser> onMicUser_, roomOwnerUser_;
    std::shared_ptr<MediaParameter> videoParameter_;
    std::shared_ptr<Song> song_, tempSong_;
    QPointer<LiveCountDownView> countDownView_;
    std::unique_ptr<LiveSheetChoice> sheetChoice_;
    int deviceCores_ = 1;
    bool cameraFront_ = true;
    std::unique_ptr<LiveRoomMedia> media_;
    QString tempPassword_;
    // The password the last join carried (a join without one refused is no wrong password), and
    // the joins of this connection not answered yet (a refusal with a newer join under way is
    // that join's to answer).
    QString sentPassword_;
    int joinsAwaited_ = 0;
    // The mic entry of the turn the server opened on this device ("openmic"), until another turn
    // or another connection.
    QString myTurnMid_;
    QString streamAudioUrl_, streamVideoUrl_;

    std::array<ChatTableView *, 3> lists_{};
    // The lists are views: they may go with the view before the screen does.
    std::array<QPointer<QObject>, 3> listAlive_;
    HatRefreshHeadView *hatView_ = nullptr;
    ui::ScrollView *chatScroll_ = nullptr;
    ui::Label *roomNameLabel_ = nullptr;
    ui::Button *backButton_ = nullptr;
    ui::Label *roomIdLabel_ = nullptr;
    ui::Label *userCountLabel_ = nullptr;
    ui::Label *songTimeLabel_ = nullptr;
    ui::Label *micTimeLabel_ = nullptr;
    QPointer<ui::AlertView> reconnectAlert_;
    // The room password prompt while it is open: one at a time, its answer joins on whatever
    // connection stands then.
    QPointer<ui::AlertView> passwordPrompt_;
    // The singer's "确定下麦吗" question while it is open: it asks about one turn only.
    QPointer<ui::AlertView> leaveMicAlert_;
    std::array<int, 3> badge_{0, 0, 0};
    std::unique_ptr<fnd::Timer> tableViewTimer_, roomTimer_, rtmpTimer_, lyricTimer_;
    int connectionStatus_ = 0;

    int mode_ = 1;
    int aport_ = -2;
    int mediaType_ = 2;
    int netStatus_ = 0;
    int heartBeatInterval_ = 0;
    int stage_ = 0;
    int countDownNumber_ = 15;
    qint64 escapeMs_ = 0;
    double leftMs_ = 0;
    qint64 expireMs_ = 0;
    qint64 timeDelta_ = 3000;
    bool initialised_ = false;
    bool isSocketConnect_ = false;
    bool isDisconnect_ = true;
    bool isFirstTime_ = true;
    bool isLeaveRoom_ = false;
    bool isPublicHasData_ = false;
    bool hasVideoOpen_ = false;
    bool isVideoNow_ = false;
    bool isInBackground_ = false;
    bool isMicphoneGranted_ = false;
    bool isCameraGranted_ = false;

    // The face.
    ui::View *videoLivingView_ = nullptr;
    ui::View *titleView_ = nullptr;
    ui::View *roomUserInfoView_ = nullptr;
    ui::View *roomUserIcon_ = nullptr;
    RoomUserBar *userBar_ = nullptr;
    ui::Button *matchRankButton_ = nullptr;
    RoomLyricView *lyricView_ = nullptr;
    RoomTonePanel *tonePanel_ = nullptr;
    RoomSingingView *singingView_ = nullptr;
    ui::View *tagIconView_ = nullptr;
    ui::View *loadingView_ = nullptr;
    ui::Label *loadingLabel_ = nullptr;
    ui::View *m_volumeBackView = nullptr;
    UIAsyncImageView *songBackgroundView_ = nullptr;
    PhotoSlideshow *photoShow_ = nullptr;    // a view of the video area
    std::shared_ptr<PhotoList> m_photoList;
    RoomGiftStage *giftStage_ = nullptr;     // owned (child)
    bool titleHasHidden_ = false;
    QPointer<QObject> inputBar_;   // the input exists only while typing
    ui::View *keybordBackview_ = nullptr;
    QString messageToUserID_;
    double lastMessageSendTime_ = 0;
    bool receiveKeybordNotification_ = false;
    std::array<ui::Button *, 6> bottomButtons_{};
    ui::Button *moreButton2_ = nullptr;
    // The open sheets (they delete themselves when dismissed).
    QPointer<QObject> menuSheet_, reportSheet_;
    FeedBack *feedBack_ = nullptr;   // owned (child)
    int familyRequestKind_ = 0;
    bool faceEntered_ = false;
    QPointer<QObject> menuBar_;      // the invitation menu (it goes when dismissed)
    std::unique_ptr<SNSCenter> snsCenter_;
    std::shared_ptr<LiveUser> roomScore_;
    QPointer<QObject> scoreView_;
};
