#pragma once
// The texts the song library looks up by key (the app's localized-string table for these
// screens); an unknown key answers the empty text.

#include <QString>

class StudioText {
public:
    StudioText() = delete;
    static QString localized(const QString &key);
    // The sing title of a downloaded accompaniment by where its list is shown (the user default
    // "isLivingVC"): 0 "合唱" for an invitation, else "演唱"; 1 "排麦"; 2 "演唱" ("合唱" on the
    // chorus invitations list); any other value answers a null text (the title stays as it was).
    static QString singTitle(bool isInvite, bool invitationList = false);
    static int livingMode();   // "isLivingVC"
};
