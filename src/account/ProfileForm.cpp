/*
 * Stateless helpers that build the profile controls, move values between those controls and an
 * Account, and turn the entries into the fields of a save. Relationship buttons carry tags 1 to 3
 * while the account uses codes 0 to 2, so selectRelation() and relation() translate in opposite
 * directions and must change together. The gender likewise depends on the segment order fixed in
 * setupGender().
 */
#include "ProfileForm.h"

#include "Account.h"
#include "AccountUi.h"
#include "Button.h"
#include "DateConstellation.h"
#include "Image.h"
#include "KUISegment.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "View.h"

#include <QBuffer>

namespace {
const QColor kWordColor(60, 60, 60);
const QColor kAccent(230, 70, 90);
const QColor kMaleAccent(74, 144, 226);
const QColor kPlaceholderColor(170, 170, 170);
const QColor kTextColor(40, 40, 40);
}  // namespace

// The label is a sibling added after the white box, so it lies on top and receives the tap. A
// frame of (20, 330, 280, 40) gives a label at (25, 331, 270, 38).
ui::Label *ProfileForm::birthdayBox(ui::View *parent, const QRectF &frame) {
    auto *back = new ui::View(frame);
    back->setBackgroundColor(Qt::white);
    AccountUi::frameBorder(back);
    parent->addSubview(back);
    // The field's own font and inset, so the two boxes read alike.
    auto *label = new ui::Label(frame.adjusted(5, 1, -5, -1));
    label->setUserInteractionEnabled(true);
    parent->addSubview(label);
    showBirthday(label, QDate());
    return label;
}

void ProfileForm::showBirthday(ui::Label *label, const QDate &date) {
    if (!label)
        return;
    if (date.isValid()) {
        label->setText(QStringLiteral("%1      %2座")
                           .arg(date.toString(QStringLiteral("yyyy年MM月dd日")), constellation::getAstroWithMonth(date)));
        label->setTextColor(kTextColor);
    } else {
        label->setText(QStringLiteral("生日"));
        label->setTextColor(kPlaceholderColor);
    }
}

// The order of the items is a rule: genderCode() and showHeld() both take index 1 as male. Index 0
// is selected last, once the items are in place.
void ProfileForm::setupGender(KUISegmentControlView *segment, double gap) {
    KUISegment female = KUISegment::initWithData(ui::Image::named("register2_female.png"),
                                                 ui::Image::named("register2_female_selected.png"), QString(), QStringLiteral("女"));
    KUISegment male = KUISegment::initWithData(ui::Image::named("register2_male.png"),
                                               ui::Image::named("register2_male_selected.png"), QString(), QStringLiteral("男"));
    // The unselected pictures are white: a word in the button's own white would not show.
    female.defaultTitleColor = male.defaultTitleColor = kWordColor;
    female.selectedTitleColor = kAccent;
    male.selectedTitleColor = kMaleAccent;
    segment->setItems({female, male});
    segment->setGap(gap);
    segment->setup();
    segment->setSelectedSegmentIndex(0);
}

// A missing control or no selection also gives "2", so the result is never empty.
QString ProfileForm::genderCode(const KUISegmentControlView *segment) {
    return segment && segment->selectedSegmentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("2");
}

QList<ui::Button *> ProfileForm::relationButtons(ui::View *parent, double y) {
    const QStringList titles{QStringLiteral("单身"), QStringLiteral("非单身"), QStringLiteral("保密")};
    QList<ui::Button *> buttons;
    for (int i = 0; i < 3; ++i) {
        // Each button is 85 wide with a gap of 10, so they start at x = 20, 115 and 210, and the
        // row ends at 295.
        auto *b = new ui::Button(QRectF(20 + i * 95, y, 85, 30));
        b->setTag(i + 1);
        b->setTitle(titles[i]);
        b->setTitleColor(kWordColor);
        b->setTitleColor(kAccent, ui::ControlStateSelected);
        b->setBackgroundImage(ui::Image(), ui::ControlStateNormal);
        AccountUi::frameBorder(b);
        parent->addSubview(b);
        buttons << b;
    }
    return buttons;
}

// Code 1 picks tag 1, code 2 picks tag 2, and 0 or any unknown code picks tag 3. Setting every
// button, not just the chosen one, is what clears the previous choice.
void ProfileForm::selectRelation(const QList<ui::Button *> &buttons, int code) {
    // Tags 1, 2, 3 are 单身, 非单身, 保密.
    const int tag = code == Single ? 1 : code == NotSingle ? 2 : 3;
    for (ui::Button *b : buttons) {
        if (!b)
            continue;
        b->setSelected(b->tag() == tag);
        b->setBackgroundColor(b->tag() == tag ? QColor(253, 236, 239) : QColor(Qt::white));
    }
}

// Reads the tag, not the position in the list. With no button selected the answer is Secret.
int ProfileForm::relation(const QList<ui::Button *> &buttons) {
    for (ui::Button *b : buttons)
        if (b && b->isSelected())
            return b->tag() == 1 ? Single : b->tag() == 2 ? NotSingle : Secret;
    return Secret;
}

// The range check is needed because selectRelation() would show an unknown code as 保密; here the
// earlier selection stays instead.
void ProfileForm::showHeld(KUISegmentControlView *gender, const QList<ui::Button *> &relations, const Account &account) {
    const int single = account.isSingle();
    if (single >= Secret && single <= NotSingle)
        selectRelation(relations, single);
    if (gender)
        gender->setSelectedSegmentIndex(account.isMale() ? 1 : 0);
}

QByteArray ProfileForm::jpeg(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the picture is brought to an opaque format first; 70 is the
    // quality on Qt's scale of 0 to 100.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 70);
    return bytes;
}

fnd::Value ProfileForm::fields(const Entries &entries, const Account &account) {
    fnd::Value d = fnd::Value::dictionary();
    d.set(QStringLiteral("gender"), entries.gender);
    d.set(QStringLiteral("signature"), entries.signature);
    if (!entries.face.isNull())
        d.set(QStringLiteral("img_path"), fnd::Value(jpeg(entries.face)));
    const QString birthday = entries.birthday.isValid() ? entries.birthday.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // The comparison is on text, so the account's birthday has to be in the same form, such as
    // 1993-05-12, to count as unchanged.
    if (!birthday.isEmpty() && birthday != account.birthday())
        d.set(QStringLiteral("birthday"), birthday);
    // Null and empty differ here: an emptied field that is not null is sent as an empty city when
    // the account holds one, while a null city is left out.
    if (!entries.city.isNull() && entries.city != account.city())
        d.set(QStringLiteral("city"), entries.city);
    d.set(QStringLiteral("single"), QString::number(entries.single));
    return d;
}
