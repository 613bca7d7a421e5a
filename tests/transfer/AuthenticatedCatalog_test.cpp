/*
 * Feeds catalogs to TransferProtocol::validateAuthenticatedCatalog and compares the text of the
 * error it raises with the text expected. A table row starts from the catalog of validCatalog,
 * which passes; expectMessages lets the row's function edit it, and validationMessage turns the
 * outcome into the error text or "<ok>". Since the whole text is compared, a row shows which rule
 * fired and not merely that some rule did. The first table covers single rules and their limits,
 * the second breaks several rules at once to pin their order, and the last test settles when two
 * camera ids count as the same.
 */
#include "model/DeviceCatalog.h"
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"

#include "ErrorText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvo;

namespace {

// Relative clip URLs are judged against this address. The rows with absolute URLs spell out its
// host and port again, so a change here must be made there too.
const QUrl kCatalogURL(QStringLiteral("https://127.0.0.2:8443/orvo/v1/catalog"));
// 64 lower-case hex digits. The row that chops one off to get 63, and the loop that cuts the text
// into 32 pairs, rely on that length.
const QString kDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// Makes a distinct, repeatable id in UUID form for a number, so that rows can name the same id
// again without storing it.
QString uuid(int n)
{
    // The number is written in decimal and padded with zeros to the 12 digits of the last group:
    // uuid(10) ends in 000000000010. A non-negative int has at most 10 digits, so the group keeps
    // its length.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Builds a finalized video clip that passes the rules by itself. The timing sidecar fields stay
// untouched, so rows about sidecars have to set them.
CatalogClip clip(int n, const QString& camera)
{
    CatalogClip c;
    // The offset of 1000 keeps clip ids apart from the device id, uuid(1), and the project ids,
    // uuid(10) and uuid(11).
    c.clipId = uuid(1000 + n);
    c.cameraId = camera;
    c.fileName = QStringLiteral("clip-%1.mov").arg(n);
    c.sizeBytes = 1024;
    c.sha256 = kDigest;
    // The route ends in the clip's own id, so the id must be set before this line. A row that
    // later gives the clip another valid id has to change the URL as well, or the route rule could
    // fire instead of the one under test.
    c.downloadURL = QStringLiteral("/orvo/v1/files/") + c.clipId;
    c.finalized = true;
    c.mediaKind = QStringLiteral("video");
    c.hasVideo = true;
    c.hasAudio = true;
    return c;
}

// Two projects with one take each (two clips), and one unassigned take.
DeviceCatalog validCatalog()
{
    DeviceCatalog catalog;
    catalog.schemaVersion = 1;
    catalog.deviceId = uuid(1);
    catalog.deviceName = QStringLiteral("Phone A");
    catalog.catalogRevision = 3;
    for (int p = 0; p < 2; ++p) {
        CatalogProject project;
        // The ids are uuid(10) and uuid(11). The row for a take with another project id uses
        // uuid(11) in the first project, which is well formed and exists in the catalog but is the
        // wrong one.
        project.projectId = uuid(10 + p);
        project.name = QStringLiteral("Project %1").arg(p);
        project.revision = 1;
        CatalogTake take;
        // Both projects and the unassigned list use this same take id. The catalog is still valid,
        // which shows that take ids need to differ only within their own list.
        take.takeId = QStringLiteral("take-1");
        // A take inside a project has to repeat that project's id; leaving it out or naming
        // another project is an error of its own.
        take.projectId = project.projectId;
        // Project 0 gets clips 1 and 2, project 1 gets 11 and 12, and the unassigned take gets 99,
        // because clip ids may not repeat across the catalog. Camera ids need to differ only
        // within one take.
        take.clips = {clip(p * 10 + 1, QStringLiteral("cam-a")), clip(p * 10 + 2, QStringLiteral("cam-b"))};
        project.takes = {take};
        catalog.projects.append(project);
    }
    CatalogTake loose;
    // No project id is set here, since an unassigned take that carries one is refused.
    loose.takeId = QStringLiteral("take-1");
    loose.clips = {clip(99, QStringLiteral("cam-a"))};
    catalog.unassignedTakes = QList<CatalogTake>{loose};
    return catalog;
}

// Returns "<ok>" when validation throws nothing. An exception that is neither a
// TransferProtocolError nor a TransportError is not caught on the way and fails the test.
QString validationMessage(const DeviceCatalog& catalog)
{
    return test::protocolErrorText([&] { TransferProtocol::validateAuthenticatedCatalog(catalog, kCatalogURL); });
}

// Returns a reference into the catalog, so that an edit through it changes the catalog itself.
// Don't keep the reference after adding to the lists it points into, as they may move their
// elements.
CatalogClip& firstClip(DeviceCatalog& c)
{
    return c.projects[0].takes[0].clips[0];
}

// Has to be the same text that protocolErrorText returns when nothing is thrown.
const QString kValid = QStringLiteral("<ok>");
// These texts are compared character for character, so rewording a message in the validator means
// changing it here too. Several rules share one text: a repeated project id, an empty project name
// and a negative or zero-like limit are told apart by the row's name, not by the message.
const QString kDevice = QStringLiteral("Authenticated catalog device metadata is invalid.");
const QString kProject = QStringLiteral("Authenticated catalog project metadata is invalid.");
const QString kRepeatTake = QStringLiteral("Authenticated catalog repeats a take ID.");
const QString kRepeatUnassigned = QStringLiteral("Authenticated catalog repeats an unassigned take ID.");
const QString kTake = QStringLiteral("Authenticated catalog take identity is invalid.");
const QString kClip = QStringLiteral("Authenticated catalog clip metadata is invalid.");
// An origin error means that scheme, host or port differ. The route error below is for a URL that
// stays on the origin but has the wrong path, a query or a fragment.
const QString kOrigin = QStringLiteral("Catalog file URL must remain on the authenticated HTTPS origin.");
const QString kRoute = QStringLiteral("Catalog file route does not match its immutable clip ID.");
const QString kSidecarIncomplete = QStringLiteral("Timing sidecar identity is incomplete.");
const QString kSidecarOrphan = QStringLiteral("Timing sidecar digest has no matching URL.");

// One row: what to alter in a valid catalog and the text that must result.
struct Case {
    const char* name;
    std::function<void(DeviceCatalog&)> change;
    QString expected;
};

// Takes the array by reference so that its length is deduced and the loop covers the rows without
// a separate count.
template <std::size_t N>
void expectMessages(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        // Adds the row's name to a failure, as all rows report from the same line. EXPECT_EQ lets
        // the loop go on, so one run can list several failing rows.
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that no edit leaks into the next one.
        DeviceCatalog catalog = validCatalog();
        c.change(catalog);
        EXPECT_EQ(validationMessage(catalog), c.expected);
    }
}

} // namespace

// Limits are tested on both sides where the table gives a length: 128 bytes pass for a device name
// and 129 fail, 256 and 257 for a project name, 96 and 97 for a take id, 255 and 256 for a file
// name.
TEST(AuthenticatedCatalog, EveryRuleAndItsMessage)
{
    // One character but three bytes in UTF-8. Repeated 43 times it makes 129 bytes, one over the
    // limit of 128, which proves that bytes are counted and not characters.
    const QString threeByteChar = QStringLiteral("\u20ac");
    const Case cases[] = {
        {"valid as built", [](DeviceCatalog&) {}, kValid},
        {"empty catalog",
            [](DeviceCatalog& c) {
                // Without projects and without an unassigned list the catalog still passes: having
                // nothing to offer is no error.
                c.projects.clear();
                c.unassignedTakes.reset();
            },
            kValid},
        {"revision 0", [](DeviceCatalog& c) { c.catalogRevision = 0; }, kValid},
        {"revision -1", [](DeviceCatalog& c) { c.catalogRevision = -1; }, kDevice},
        {"device id not a UUID", [](DeviceCatalog& c) { c.deviceId = QStringLiteral("phone-a"); }, kDevice},
        {"device id in braces", [](DeviceCatalog& c) { c.deviceId = QLatin1Char('{') + uuid(1) + QLatin1Char('}'); },
            kDevice},
        {"device id full-width digit", [](DeviceCatalog& c) { c.deviceId[0] = QChar(0xFF10); }, kDevice},
        {"device id upper case",
            [](DeviceCatalog& c) { c.deviceId = QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"); }, kValid},
        {"device name empty", [](DeviceCatalog& c) { c.deviceName.clear(); }, kDevice},
        {"device name 128 bytes", [](DeviceCatalog& c) { c.deviceName = QString(128, QLatin1Char('n')); }, kValid},
        {"device name 129 bytes", [](DeviceCatalog& c) { c.deviceName = QString(129, QLatin1Char('n')); }, kDevice},
        {"device name 43 three-byte characters", [&](DeviceCatalog& c) { c.deviceName = threeByteChar.repeated(43); },
            kDevice},
        {"project id not a UUID", [](DeviceCatalog& c) { c.projects[0].projectId = QStringLiteral("p"); }, kProject},
        {"project id repeated",
            [](DeviceCatalog& c) {
                c.projects[1].projectId = c.projects[0].projectId;
                // The take follows its project to the repeated id, so that the repeated project id
                // is the one thing wrong.
                c.projects[1].takes[0].projectId = c.projects[0].projectId;
            },
            kProject},
        {"project name empty", [](DeviceCatalog& c) { c.projects[0].name.clear(); }, kProject},
        {"project name 256 bytes", [](DeviceCatalog& c) { c.projects[0].name = QString(256, QLatin1Char('n')); },
            kValid},
        {"project name 257 bytes", [](DeviceCatalog& c) { c.projects[0].name = QString(257, QLatin1Char('n')); },
            kProject},
        {"project revision 0", [](DeviceCatalog& c) { c.projects[0].revision = 0; }, kProject},
        {"take repeated in a project",
            [](DeviceCatalog& c) {
                CatalogTake again = c.projects[0].takes[0];
                // Without its clips the copy repeats nothing but the take id, so repeated clip ids
                // can't be what is refused.
                again.clips.clear();
                c.projects[0].takes.append(again);
            },
            kRepeatTake},
        {"take id differing in case is another take",
            [](DeviceCatalog& c) {
                CatalogTake other = c.projects[0].takes[0];
                other.takeId = QStringLiteral("TAKE-1");
                // The copied clips would repeat clip ids and be refused, which would hide that the
                // take id itself is accepted. The row also shows that a take may have no clips.
                other.clips.clear();
                c.projects[0].takes.append(other);
            },
            kValid},
        {"take repeated among unassigned",
            [](DeviceCatalog& c) {
                CatalogTake again = (*c.unassignedTakes)[0];
                // Emptied for the same reason as in the project case: the take id is to be the
                // sole repetition.
                again.clips.clear();
                c.unassignedTakes->append(again);
            },
            kRepeatUnassigned},
        {"take id 96 bytes", [](DeviceCatalog& c) { c.projects[0].takes[0].takeId = QString(96, QLatin1Char('t')); },
            kValid},
        {"take id 97 bytes", [](DeviceCatalog& c) { c.projects[0].takes[0].takeId = QString(97, QLatin1Char('t')); },
            kTake},
        {"take id empty", [](DeviceCatalog& c) { c.projects[0].takes[0].takeId.clear(); }, kTake},
        {"project take without project id", [](DeviceCatalog& c) { c.projects[0].takes[0].projectId.reset(); }, kTake},
        {"project take with another project id", [](DeviceCatalog& c) { c.projects[0].takes[0].projectId = uuid(11); },
            kTake},
        {"unassigned take with a project id", [](DeviceCatalog& c) { (*c.unassignedTakes)[0].projectId = uuid(10); },
            kTake},
        {"clip id not a UUID", [](DeviceCatalog& c) { firstClip(c).clipId = QStringLiteral("clip"); }, kClip},
        {"clip not finalized", [](DeviceCatalog& c) { firstClip(c).finalized = false; }, kClip},
        {"clip without video", [](DeviceCatalog& c) { firstClip(c).hasVideo = false; }, kClip},
        {"clip size 0", [](DeviceCatalog& c) { firstClip(c).sizeBytes = 0; }, kClip},
        {"clip digest 63 digits", [](DeviceCatalog& c) { firstClip(c).sha256.chop(1); }, kClip},
        {"clip digest upper case in colon pairs",
            [](DeviceCatalog& c) {
                // Turns the digest into 32 upper-case pairs joined by colons, beginning 9F:86:D0.
                // The validator has to accept this spelling of the same digest.
                QStringList pairs;
                for (int i = 0; i < 64; i += 2)
                    pairs.append(kDigest.mid(i, 2).toUpper());
                firstClip(c).sha256 = pairs.join(QLatin1Char(':'));
            },
            kValid},
        {"camera id empty", [](DeviceCatalog& c) { firstClip(c).cameraId.clear(); }, kClip},
        {"camera id 129 bytes", [](DeviceCatalog& c) { firstClip(c).cameraId = QString(129, QLatin1Char('c')); },
            kClip},
        {"camera repeated in a take",
            [](DeviceCatalog& c) { c.projects[0].takes[0].clips[1].cameraId = firstClip(c).cameraId; }, kClip},
        {"clip id repeated across projects",
            [](DeviceCatalog& c) {
                CatalogClip& other = c.projects[1].takes[0].clips[0];
                other.clipId = firstClip(c).clipId;
                // The URL moves along with the id, so the route still fits its clip and the
                // repeated id is all that is left to refuse.
                other.downloadURL = firstClip(c).downloadURL;
            },
            kClip},
        {"clip id repeated in the unassigned list",
            [](DeviceCatalog& c) {
                // Clip ids are compared across the projects and the unassigned list together, not
                // within each of them.
                CatalogClip& other = (*c.unassignedTakes)[0].clips[0];
                other.clipId = firstClip(c).clipId;
                other.downloadURL = firstClip(c).downloadURL;
            },
            kClip},
        {"file name empty", [](DeviceCatalog& c) { firstClip(c).fileName.clear(); }, kClip},
        {"file name 255 bytes", [](DeviceCatalog& c) { firstClip(c).fileName = QString(255, QLatin1Char('f')); },
            kValid},
        {"file name 256 bytes", [](DeviceCatalog& c) { firstClip(c).fileName = QString(256, QLatin1Char('f')); },
            kClip},
        {"file name .", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("."); }, kClip},
        {"file name ..", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral(".."); }, kClip},
        {"file name with a slash", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("a/b.mov"); }, kClip},
        {"file name only a slash", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("/"); }, kClip},
        {"file name trailing slash", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("a.mov/"); }, kClip},
        {"file name with NUL",
            [](DeviceCatalog& c) {
                // The NUL sits between "a.mov" and ".txt". A check that stopped at the NUL would
                // see a harmless name and let this one pass.
                firstClip(c).fileName = QStringLiteral("a.mov") + QChar(0) + QStringLiteral(".txt");
            },
            kClip},
        {"file name with a line feed", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("a\n.mov"); },
            kClip},
        {"file name with a tab", [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral("a\t.mov"); }, kClip},
        {"file name with blanks and accents",
            [](DeviceCatalog& c) { firstClip(c).fileName = QStringLiteral(" Caf\u00e9 take .mov"); }, kValid},
        {"download URL absolute on the origin",
            [](DeviceCatalog& c) {
                // The same address that the relative form leads to, written in full; both forms
                // are allowed.
                firstClip(c).downloadURL
                    = QStringLiteral("https://127.0.0.2:8443/orvo/v1/files/") + firstClip(c).clipId;
            },
            kValid},
        {"download URL over http",
            [](DeviceCatalog& c) {
                firstClip(c).downloadURL = QStringLiteral("http://127.0.0.2:8443/orvo/v1/files/") + firstClip(c).clipId;
            },
            kOrigin},
        {"download URL on another port",
            [](DeviceCatalog& c) {
                // Scheme, host and path are right and the port alone differs, which is enough to
                // leave the origin.
                firstClip(c).downloadURL
                    = QStringLiteral("https://127.0.0.2:9443/orvo/v1/files/") + firstClip(c).clipId;
            },
            kOrigin},
        {"download URL with a query", [](DeviceCatalog& c) { firstClip(c).downloadURL += QStringLiteral("?x=1"); },
            kRoute},
        {"download URL with a fragment", [](DeviceCatalog& c) { firstClip(c).downloadURL += QStringLiteral("#x"); },
            kRoute},
        {"download URL of another clip",
            [](DeviceCatalog& c) { firstClip(c).downloadURL = QStringLiteral("/orvo/v1/files/") + uuid(5555); },
            kRoute},
        {"sidecar with digest and route",
            [](DeviceCatalog& c) {
                // The sidecar route is the clip's own route with ".timing.json" added, and it
                // needs a digest beside it.
                firstClip(c).timingSidecarURL = firstClip(c).downloadURL + QStringLiteral(".timing.json");
                firstClip(c).timingSidecarSHA256 = kDigest;
            },
            kValid},
        {"sidecar without digest",
            [](DeviceCatalog& c) {
                firstClip(c).timingSidecarURL = firstClip(c).downloadURL + QStringLiteral(".timing.json");
            },
            kSidecarIncomplete},
        {"sidecar with an invalid digest",
            [](DeviceCatalog& c) {
                firstClip(c).timingSidecarURL = firstClip(c).downloadURL + QStringLiteral(".timing.json");
                // A digest of the wrong form gets the same message as a missing one.
                firstClip(c).timingSidecarSHA256 = QStringLiteral("abc");
            },
            kSidecarIncomplete},
        {"sidecar on the clip route",
            [](DeviceCatalog& c) {
                // The origin is right and the digest is good, but the suffix is missing, so the
                // route is what fails.
                firstClip(c).timingSidecarURL = firstClip(c).downloadURL;
                firstClip(c).timingSidecarSHA256 = kDigest;
            },
            kRoute},
        {"sidecar off the origin",
            [](DeviceCatalog& c) {
                // Path and port are right here; the host alone is foreign. The sidecar URL is held
                // to the same origin rule as the clip URL.
                firstClip(c).timingSidecarURL = QStringLiteral("https://other:8443/orvo/v1/files/")
                    + firstClip(c).clipId + QStringLiteral(".timing.json");
                firstClip(c).timingSidecarSHA256 = kDigest;
            },
            kOrigin},
        {"sidecar digest without URL", [](DeviceCatalog& c) { firstClip(c).timingSidecarSHA256 = kDigest; },
            kSidecarOrphan},
    };
    expectMessages(cases);
}

// Rows here break at least two rules, and the expected text tells which one is checked first.
// Reordering checks in the validator shows up here even if the single rules still hold.
TEST(AuthenticatedCatalog, TheFirstBrokenRuleWins)
{
    const Case cases[] = {
        {"bad device name wins over everything",
            [](DeviceCatalog& c) {
                c.deviceName.clear();
                c.projects[0].name.clear();
                firstClip(c).finalized = false;
            },
            kDevice},
        {"bad clip in the first project wins over a later bad project",
            [](DeviceCatalog& c) {
                // Validation goes into the clips of the first project before it looks at the name
                // of the second.
                firstClip(c).hasVideo = false;
                c.projects[1].name.clear();
            },
            kClip},
        {"a take is checked whole before the next take id",
            [](DeviceCatalog& c) {
                // Copied before the URL is damaged, so the copy keeps the good one. The repeated
                // take id would give its own message, but the bad route in the first take is met
                // earlier.
                CatalogTake again = c.projects[0].takes[0];
                firstClip(c).downloadURL += QStringLiteral("?q");
                c.projects[0].takes.append(again);
            },
            kRoute},
        {"clip metadata before its route",
            [](DeviceCatalog& c) {
                firstClip(c).fileName = QStringLiteral("..");
                // This URL would fail the origin rule, yet the bad file name is reported.
                firstClip(c).downloadURL = QStringLiteral("http://x/");
            },
            kClip},
        {"route before sidecar",
            [](DeviceCatalog& c) {
                firstClip(c).downloadURL += QStringLiteral("#f");
                // A digest without a sidecar URL is an error too, but the clip's own route is
                // judged first.
                firstClip(c).timingSidecarSHA256 = kDigest;
            },
            kRoute},
        {"projects before unassigned takes",
            [](DeviceCatalog& c) {
                (*c.unassignedTakes)[0].projectId = uuid(10);
                // The unassigned take is wrong as well, since it now has a project id, but the
                // second project is reached before it.
                c.projects[1].revision = 0;
            },
            kProject},
    };
    expectMessages(cases);
}

TEST(AuthenticatedCatalog, IdsAreExactTextUpToCanonicalEquivalence)
{
    // "é" precomposed and decomposed are one camera id; two cameras that
    // differ in case are two.
    DeviceCatalog catalog = validCatalog();
    // Here é is the single code point U+00E9; in the next line it is an e followed by the
    // combining accent U+0301. A plain QString comparison calls the two different, so the repeated
    // camera is found only if the ids are normalized first.
    catalog.projects[0].takes[0].clips[0].cameraId = QStringLiteral("cam-\u00e9");
    catalog.projects[0].takes[0].clips[1].cameraId = QStringLiteral("cam-e\u0301");
    EXPECT_EQ(validationMessage(catalog), kClip);
    // Differs from the first camera id in case alone, and that makes it another camera.
    catalog.projects[0].takes[0].clips[1].cameraId = QStringLiteral("CAM-\u00e9");
    EXPECT_EQ(validationMessage(catalog), kValid);
}
