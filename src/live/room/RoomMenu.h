#pragma once
// The room menu behind the bottom bar's more button: which entries a user sees (by family role,
// room ownership and the display flags) and the badge each carries. The room screen shows them
// in a sheet and acts on the tapped entry's title.

#include <QList>
#include <QString>

class RoomMenu {
public:
    struct Facts {
        bool familyRoom = false;     // the family copy has a family id
        bool familyOwner = false;    // I own the family
        bool familyDeputy = false;   // I am one of the family's deputies
        bool myRoom = false;         // I own the room (rooms without a family)
        bool allowVideo = false;
        int relation = 0;            // 0 none, 1 applied, 2 member, 3 member of another family
        bool showFreeGifts = true;
        bool playGiftSounds = true;
        bool applyVideoOpened = false;   // the video-room application was opened once
        int newApplications = 0;
    };
    struct Entry {
        QString title;
        QString badge;   // empty: no badge
    };
    static QList<Entry> entries(const Facts &facts);

    static constexpr const char *kReportReasons[] = {"该房间包含色情暴力内容", "该房间包含政治反动内容", "该房间包含言语攻击和辱骂"};
    static constexpr const char *kOtherReason = "其他原因";
};
