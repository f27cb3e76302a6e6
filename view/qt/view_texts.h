/*
 * Holds the Hungarian wording of the program view as constants, with nothing that runs. Some are
 * whole captions or sentences; others are fragments that a number or a piece of the program's text
 * is joined to, so their leading and trailing spaces, colons and brackets are part of the finished
 * sentence. The letters beyond ASCII stand in the literals themselves, so the bytes must become a
 * QString as UTF-8; read as Latin-1, ő and ű would come out garbled.
 */
#pragma once

// The texts of the program view, in Hungarian like the rest of the programs.
namespace view::texts {

inline constexpr const char *windowTitle = "G-Code nézet";
// The listings a view is opened from, for its title.
inline constexpr const char *generatedListing = "Kigenerált G-Code";
inline constexpr const char *optimisedListing = "Optimalizált G-Code";
inline constexpr const char *lines = "Sorok száma";
inline constexpr const char *unreadableLines = "Olvashatatlan sorok";
inline constexpr const char *cutLength = "Marási út";
inline constexpr const char *travelLength = "Mozgatási út";
inline constexpr const char *deepestCut = "Legmélyebb marás";
inline constexpr const char *workArea = "Megmunkált terület";
inline constexpr const char *machiningTime = "Becsült megmunkálási idő";
// Stands in place of a figure when the program cuts nothing, so it is lower case like a value and
// not a caption.
inline constexpr const char *noCut = "nincs marás";
// A move before the first F word has no feed rate, so its time cannot be worked out and the total
// would be false.
inline constexpr const char *timeUnknown = "nem becsülhető: mozgás előzi meg az első F előtolást";
// The time note with the one feed rate: "F120 mm/perc előtolással számolva; …".
inline constexpr const char *timeNoteStart = "F";
// Begins with a space because the rate's digits come right before it. The two literals are joined
// by the compiler, so the space that ends the first keeps the words apart. The estimate is an
// upper bound only while G00 moves are counted at the feed rate.
inline constexpr const char *timeNoteEnd =
        " mm/perc előtolással számolva; a gyorsmozgásokat (G00) is ezzel a sebességgel "
        "számolja, ezért ez felső becslés.";
// A whole sentence with no place for a number: when the feed rate changes along the program, no
// single rate could be named.
inline constexpr const char *timeNoteChanging =
        "Minden mozgást a rá érvényes F előtolással számol, a gyorsmozgásokat (G00) is, ezért "
        "ez felső becslés.";
// Names the parts of a duration in the order durationText writes them, h:mm:ss; the two must
// change together.
inline constexpr const char *timeUnit = "óra:perc:mp";
// Before the longest time the view writes, for a time longer still (a feed rate typed wrong).
inline constexpr const char *timeBeyond = "több mint ";
inline constexpr const char *depthLegend = "Marásmélység";
inline constexpr const char *cutLegend = "marás (G01), színe a mélységet mutatja";
inline constexpr const char *travelLegend = "mozgatás (G00)";
inline constexpr const char *startLegend = "kezdőpont";
inline constexpr const char *endLegend = "végpont";
inline constexpr const char *unreadableCaption = "Olvashatatlan sorok (a rajzon nem szerepelnek):";
// Follows the line's number and precedes what is said of it, as in "12. sor: "; the full stop
// makes the number an ordinal in Hungarian.
inline constexpr const char *lineWord = ". sor: ";
inline constexpr const char *moreUnreadable = "… és további sorok";
// After the beginning of a line too long to show whole: "… (még 1 048 576 bájt)".
inline constexpr const char *cutLineStart = "… (még ";
// Closes the bracket that cutLineStart opens, so the two are used as a pair around the count.
inline constexpr const char *cutLineEnd = " bájt)";
inline constexpr const char *reading = "A program beolvasása…";
inline constexpr const char *programTooLarge = "A program nem fér el a memóriában.";
inline constexpr const char *noMoves = "nincs mozgás a programban";
// The time note with a rapid rate: "A gyorsmozgásokat (G00) 5000 mm/perc …".
inline constexpr const char *timeNoteRapidStart = "A gyorsmozgásokat (G00) ";
// Unlike timeNoteEnd it promises no upper bound, since travel is counted here at a rate of its
// own.
inline constexpr const char *timeNoteRapidEnd =
        " mm/perc sebességgel, a marást a rá érvényes F előtolással számolja.";
inline constexpr const char *rapidRate = "Gyorsmozgás";
// The wording for a rapid rate of 0, which means that travel is timed at the feed rate.
inline constexpr const char *rapidAtFeed = "az előtolással";
inline constexpr const char *rateUnit = " mm/perc";

// The ways the program is shown, and the carving's cutter.
inline constexpr const char *layer = "Nézet";
inline constexpr const char *layerMoves = "Pályák";
inline constexpr const char *layerCarving = "Faragás";
inline constexpr const char *layerImage = "Kép";
inline constexpr const char *layerDifference = "Eltérés a képtől";
inline constexpr const char *cutter = "Marófej";
inline constexpr const char *flatCutter = "síkmaró";
inline constexpr const char *ballCutter = "gömbvégű";
inline constexpr const char *veeCutter = "V-maró";
inline constexpr const char *diameterUnit = " mm";
inline constexpr const char *angleUnit = " fok";
inline constexpr const char *carvingBusy = "A faragás készül…";
inline constexpr const char *carvingTooLarge = "A faragás nem fér el a memóriában.";
// Ends with a colon and a space for the reason to follow, while carvingTooLarge is complete as it
// stands.
inline constexpr const char *carvingFailed = "A faragás nem készült el: ";
inline constexpr const char *deeper = "Mélyebb a kértnél";
inline constexpr const char *shallower = "Sekélyebb a kértnél";
inline constexpr const char *deeperLegend = "mélyebb, mint a kép kéri";
inline constexpr const char *shallowerLegend = "sekélyebb, mint a kép kéri";
inline constexpr const char *stockTop = "a munkadarab teteje";
inline constexpr const char *exportPicture = "Kép mentése…";
inline constexpr const char *exportTitle = "A nézet mentése képként";
// Qt's file dialog takes the pattern from inside the brackets, so they are syntax and must stay
// when the words change.
inline constexpr const char *exportFilter = "PNG kép (*.png)";
inline constexpr const char *exportError = "A kép nem menthető: ";
// Names the keys and mouse gestures in words, so it has to follow any change in how the canvas
// answers them.
inline constexpr const char *hint = "Görgő: nagyítás · húzás: mozgatás · F vagy Home: teljes nézet";

// Why a line could not be read.
inline constexpr const char *unknownCharacter = "nem várt karakter: ";
// The reasons that end in a colon and a space are completed by the offending text; those without
// one, such as noMotionMode, are complete.
inline constexpr const char *missingNumber = "hiányzó szám a betű után: ";
inline constexpr const char *unknownWord = "nem kezelt szó: ";
inline constexpr const char *unknownCode = "nem kezelt kód: ";
inline constexpr const char *repeatedWord = "ismétlődő szó: ";
inline constexpr const char *conflictingCodes = "egymást kizáró kódok: ";
inline constexpr const char *noMotionMode = "nincs érvényes mozgásmód (G00 vagy G01)";
inline constexpr const char *missingAxis = "G92 tengely nélkül";
inline constexpr const char *badFeed = "érvénytelen előtolás: ";
inline constexpr const char *openComment = "le nem zárt megjegyzés";
// The limit is written out in words, so a change of the range the reader accepts does not reach
// this text by itself.
inline constexpr const char *outOfRange = "egy kilométernél távolabbi pozíció: ";

// bmpview
inline constexpr const char *openTitle = "G-Code megnyitása";
// Two filters for Qt's file dialog, parted by the double semicolon; the patterns within one are
// parted by spaces.
inline constexpr const char *programFilter = "G-Code (*.txt *.ngc *.nc *.gcode);;Minden fájl (*)";
inline constexpr const char *readError = "A fájl nem olvasható: ";
inline constexpr const char *dropHint = "Húzzon ide egy G-Code fájlt, vagy nyissa meg: Ctrl+O";
inline constexpr const char *saveForController = "Mentés vezérlőnek…";

} // namespace view::texts
