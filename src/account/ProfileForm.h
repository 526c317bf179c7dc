#pragma once
// What the profile forms (the profile editor and the second registration step) share: the
// gender control with its words, the three relationship buttons with their selection, and the
// fields a save sends for what the form shows.

#include "Value.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class Account;
class KUISegmentControlView;
namespace ui {
class Button;
class Label;
class View;
}

class ProfileForm {
public:
    ProfileForm() = delete;

    // Relationship codes on the wire and in the account ("single").
    enum Relation { Secret = 0, Single = 1, NotSingle = 2 };

    // Female first, male second, each with its word in both states; female selected.
    static void setupGender(KUISegmentControlView *segment, double gap);
    // "1" for the male segment, else "2".
    static QString genderCode(const KUISegmentControlView *segment);

    // 单身, 非单身 and 保密 in a row at `y` of `parent`, tagged 1, 2 and 3; the selected one shows
    // in the accent colour on a tinted frame.
    static QList<ui::Button *> relationButtons(ui::View *parent, double y);
    // Selects the button of `code` alone (`buttons` as relationButtons made them).
    static void selectRelation(const QList<ui::Button *> &buttons, int code);
    static int relation(const QList<ui::Button *> &buttons);
    // Shows the gender and relationship `account` holds: male selects the male segment, any
    // other gender the female one; a relationship code outside 0-2 leaves the buttons as they are.
    static void showHeld(KUISegmentControlView *gender, const QList<ui::Button *> &relations, const Account &account);

    // A white bordered box at `frame` of `parent` with the birthday's words inset like a field's;
    // the label (tap it to choose the date) is returned.
    static ui::Label *birthdayBox(ui::View *parent, const QRectF &frame);
    // "1993年05月12日      金牛座" for a date, else "生日" in the placeholder grey.
    static void showBirthday(ui::Label *label, const QDate &date);

    // What a form shows; a null text is not sent.
    struct Entries {
        QString gender;      // "1" or "2"
        QString signature;
        QString city;
        QDate birthday;      // invalid: not sent
        int single = Secret;
        QImage face;         // null: not sent
    };
    // The fields of "content.user.modify" for `entries`: gender, signature and single always;
    // the city and birthday only where they differ from `account`'s; the face as JPEG bytes.
    static fnd::Value fields(const Entries &entries, const Account &account);
    static QByteArray jpeg(const QImage &image);
};
