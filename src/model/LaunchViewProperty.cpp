/*
 * Requests the launch image settings under its own registered steps, both empty, so no field is
 * filled from the reply.
 */
#include "LaunchViewProperty.h"

#include "BaseAPI.h"
#include "ParserItem.h"

LaunchViewProperty::LaunchViewProperty(QObject *parent) : RequestObj(parent) { installRow(); }

void LaunchViewProperty::installRow() {
    static const bool installed =
        BaseAPI::installSteps(QStringLiteral("LaunchViewProperty"), [](ParseArgs &) {}, [](ParseArgs &) {});
    Q_UNUSED(installed);
}

void LaunchViewProperty::refresh() { doAPI(QStringLiteral("content.common.flashscreen")); }
