<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="color.red">
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message id="color.orange">
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message id="color.yellow">
        <source>Yellow</source>
        <translation>Yellow</translation>
    </message>
    <message id="color.green">
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message id="color.cyan">
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message id="color.blue">
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message id="color.purple">
        <source>Purple</source>
        <translation>Purple</translation>
    </message>
    <message id="color.pink">
        <source>Pink</source>
        <translation>Pink</translation>
    </message>
    <message id="color.gray">
        <source>Gray</source>
        <translation>Gray</translation>
    </message>
    <message id="color.pureRed">
        <source>Pure Red</source>
        <translation>Pure Red</translation>
    </message>
    <message id="color.pureYellow">
        <source>Pure Yellow</source>
        <translation>Pure Yellow</translation>
    </message>
    <message id="color.pureGreen">
        <source>Pure Green</source>
        <translation>Pure Green</translation>
    </message>
    <message id="color.pureCyan">
        <source>Pure Cyan</source>
        <translation>Pure Cyan</translation>
    </message>
    <message id="color.pureBlue">
        <source>Pure Blue</source>
        <translation>Pure Blue</translation>
    </message>
    <message id="color.pureMagenta">
        <source>Pure Magenta</source>
        <translation>Pure Magenta</translation>
    </message>
    <message id="color.black">
        <source>Black</source>
        <translation>Black</translation>
    </message>
    <message id="color.white">
        <source>White</source>
        <translation>White</translation>
    </message>
    <message id="icon.folder">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="icon.star">
        <source>Star</source>
        <translation>Star</translation>
    </message>
    <message id="icon.heart">
        <source>Heart</source>
        <translation>Heart</translation>
    </message>
    <message id="icon.bookmark">
        <source>Bookmark</source>
        <translation>Bookmark</translation>
    </message>
    <message id="icon.tag">
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message id="icon.flag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="icon.bolt">
        <source>Lightning</source>
        <translation>Lightning</translation>
    </message>
    <message id="icon.flame">
        <source>Flame</source>
        <translation>Flame</translation>
    </message>
    <message id="icon.warning">
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message id="icon.exclamation">
        <source>Exclamation</source>
        <translation>Exclamation</translation>
    </message>
    <message id="icon.question">
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message id="icon.info">
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message id="icon.check">
        <source>Check</source>
        <translation>Check</translation>
    </message>
    <message id="icon.xmark">
        <source>Cross</source>
        <translation>Cross</translation>
    </message>
    <message id="icon.lightbulb">
        <source>Light Bulb</source>
        <translation>Light Bulb</translation>
    </message>
    <message id="icon.pin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="icon.briefcase">
        <source>Briefcase</source>
        <translation>Briefcase</translation>
    </message>
    <message id="icon.work">
        <source>Work</source>
        <translation>Work</translation>
    </message>
    <message id="icon.code">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="icon.terminal">
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message id="icon.server">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="icon.cloud">
        <source>Cloud</source>
        <translation>Cloud</translation>
    </message>
    <message id="icon.gear">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="icon.wrench">
        <source>Tools</source>
        <translation>Tools</translation>
    </message>
    <message id="icon.document">
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message id="icon.book">
        <source>Book</source>
        <translation>Book</translation>
    </message>
    <message id="icon.archivebox">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="icon.tray">
        <source>Inbox</source>
        <translation>Inbox</translation>
    </message>
    <message id="icon.paperclip">
        <source>Paper Clip</source>
        <translation>Paper Clip</translation>
    </message>
    <message id="icon.accounting">
        <source>Accounting</source>
        <translation>Accounting</translation>
    </message>
    <message id="icon.creditcard">
        <source>Credit Card</source>
        <translation>Credit Card</translation>
    </message>
    <message id="icon.chart">
        <source>Chart</source>
        <translation>Chart</translation>
    </message>
    <message id="icon.at">
        <source>At Sign</source>
        <translation>At Sign</translation>
    </message>
    <message id="icon.envelope">
        <source>Mail</source>
        <translation>Mail</translation>
    </message>
    <message id="icon.phone">
        <source>Phone</source>
        <translation>Phone</translation>
    </message>
    <message id="icon.person">
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message id="icon.people">
        <source>People</source>
        <translation>People</translation>
    </message>
    <message id="icon.house">
        <source>House</source>
        <translation>House</translation>
    </message>
    <message id="icon.building">
        <source>Building</source>
        <translation>Building</translation>
    </message>
    <message id="icon.map">
        <source>Map</source>
        <translation>Map</translation>
    </message>
    <message id="icon.paintbrush">
        <source>Paintbrush</source>
        <translation>Paintbrush</translation>
    </message>
    <message id="icon.camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="icon.photo">
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message id="icon.film">
        <source>Film</source>
        <translation>Film</translation>
    </message>
    <message id="icon.music">
        <source>Music</source>
        <translation>Music</translation>
    </message>
    <message id="icon.mic">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="icon.game">
        <source>Games</source>
        <translation>Games</translation>
    </message>
    <message id="icon.scissors">
        <source>Scissors</source>
        <translation>Scissors</translation>
    </message>
    <message id="icon.wineglass">
        <source>Wine Glass</source>
        <translation>Wine Glass</translation>
    </message>
    <message id="icon.cup">
        <source>Cup</source>
        <translation>Cup</translation>
    </message>
    <message id="icon.mug">
        <source>Mug</source>
        <translation>Mug</translation>
    </message>
    <message id="icon.forkknife">
        <source>Restaurant</source>
        <translation>Restaurant</translation>
    </message>
    <message id="icon.cake">
        <source>Cake</source>
        <translation>Cake</translation>
    </message>
    <message id="icon.takeout">
        <source>Takeout</source>
        <translation>Takeout</translation>
    </message>
    <message id="icon.leaf">
        <source>Leaf</source>
        <translation>Leaf</translation>
    </message>
    <message id="icon.carrot">
        <source>Vegetables</source>
        <translation>Vegetables</translation>
    </message>
    <message id="icon.diamond">
        <source>Diamond</source>
        <translation>Diamond</translation>
    </message>
    <message id="icon.crown">
        <source>Crown</source>
        <translation>Crown</translation>
    </message>
    <message id="icon.sparkles">
        <source>Sparkles</source>
        <translation>Sparkles</translation>
    </message>
    <message id="icon.gift">
        <source>Gift</source>
        <translation>Gift</translation>
    </message>
    <message id="icon.tshirt">
        <source>Clothes</source>
        <translation>Clothes</translation>
    </message>
    <message id="icon.handbag">
        <source>Handbag</source>
        <translation>Handbag</translation>
    </message>
    <message id="icon.bag">
        <source>Shopping Bag</source>
        <translation>Shopping Bag</translation>
    </message>
    <message id="icon.eyeglasses">
        <source>Glasses</source>
        <translation>Glasses</translation>
    </message>
    <message id="icon.airplane">
        <source>Airplane</source>
        <translation>Airplane</translation>
    </message>
    <message id="icon.car">
        <source>Car</source>
        <translation>Car</translation>
    </message>
    <message id="icon.globe">
        <source>Globe</source>
        <translation>Globe</translation>
    </message>
    <message id="icon.sport">
        <source>Sport</source>
        <translation>Sport</translation>
    </message>
    <message id="icon.dumbbell">
        <source>Fitness</source>
        <translation>Fitness</translation>
    </message>
    <message id="icon.soccer">
        <source>Football</source>
        <translation>Football</translation>
    </message>
    <message id="icon.pawprint">
        <source>Pets</source>
        <translation>Pets</translation>
    </message>
    <message id="icon.cart">
        <source>Shopping Cart</source>
        <translation>Shopping Cart</translation>
    </message>
    <message id="icon.stethoscope">
        <source>Health</source>
        <translation>Health</translation>
    </message>
    <message id="icon.medical">
        <source>Medical</source>
        <translation>Medical</translation>
    </message>
    <message id="icon.graduationcap">
        <source>School</source>
        <translation>School</translation>
    </message>
    <message id="icon.hammer">
        <source>Hammer</source>
        <translation>Hammer</translation>
    </message>
    <message id="icon.calendar">
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message id="icon.clock">
        <source>Clock</source>
        <translation>Clock</translation>
    </message>
    <message id="icon.lock">
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message id="icon.key">
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message id="icon.networkDrive">
        <source>Network Drive</source>
        <translation>Network Drive</translation>
    </message>
    <message id="icon.network">
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message id="icon.desktopcomputer">
        <source>Desktop Computer</source>
        <translation>Desktop Computer</translation>
    </message>
    <message id="icon.externaldrive">
        <source>External Drive</source>
        <translation>External Drive</translation>
    </message>
    <message id="icon.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="icon.plaintext">
        <source>Plain Text</source>
        <translation>Plain Text</translation>
    </message>
    <message id="icon.checklist">
        <source>Checklist</source>
        <translation>Checklist</translation>
    </message>
    <message id="icon.list">
        <source>List</source>
        <translation>List</translation>
    </message>
    <message id="edit.brokenLink">
        <source>This link’s file or folder can no longer be found.</source>
        <translation>This link’s file or folder can no longer be found.</translation>
    </message>
    <message id="repair.message">
        <source>Choose a folder that contains your linked files and folders to restore access to them.</source>
        <translation>Choose a folder that contains your linked files and folders to restore access to them.</translation>
    </message>
    <message id="repair.prompt">
        <source>Grant Access</source>
        <translation>Grant Access</translation>
    </message>
    <message id="debug.enterMode">
        <source>Enter Debug Mode</source>
        <translation>Enter Debug Mode</translation>
    </message>
    <message id="debug.exitMode">
        <source>Exit Debug Mode</source>
        <translation>Exit Debug Mode</translation>
    </message>
    <message id="menu.empty">
        <source>Empty</source>
        <translation>Empty</translation>
    </message>
    <message id="menu.noLinks">
        <source>No Links</source>
        <translation>No Links</translation>
    </message>
    <message id="menu.settings">
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message id="menu.quit">
        <source>Quit marbleTray</source>
        <translation>Quit marbleTray</translation>
    </message>
    <message id="quit.confirmTitle">
        <source>Quit marbleTray?</source>
        <translation>Quit marbleTray?</translation>
    </message>
    <message id="quit.confirmMessage">
        <source>Your links will no longer be in the tray until you start marbleTray again.</source>
        <translation>Your links will no longer be in the tray until you start marbleTray again.</translation>
    </message>
    <message id="quit.confirm">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="quit.closeWindow">
        <source>Close Window</source>
        <translation>Close Window</translation>
    </message>
    <message id="repair.alertTitle">
        <source>Some links cannot be reached</source>
        <translation>Some links cannot be reached</translation>
    </message>
    <message id="repair.alertMessage">
        <source>marbleTray cannot reach some of your files or folders. Choose the folder that holds them to restore access.</source>
        <translation>marbleTray cannot reach some of your files or folders. Choose the folder that holds them to restore access.</translation>
    </message>
    <message id="repair.fix">
        <source>Repair Access…</source>
        <translation>Repair Access…</translation>
    </message>
    <message id="repair.later">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="update.available.title">
        <source>A new version is available</source>
        <translation>A new version is available</translation>
    </message>
    <message id="update.available.message %@ %@">
        <source>Version %1 is available. You are using version %2.</source>
        <translation>Version %1 is available. You are using version %2.</translation>
    </message>
    <message id="update.later">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="update.download">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="update.skip">
        <source>Skip this version</source>
        <translation>Skip this version</translation>
    </message>
    <message id="update.sectionTitle">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="update.currentVersion %@">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="update.autoCheck">
        <source>Check for updates automatically</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message id="update.lastCheck %@">
        <source>Last check: %1</source>
        <translation>Last check: %1</translation>
    </message>
    <message id="update.lastCheckNever">
        <source>Never checked</source>
        <translation>Never checked</translation>
    </message>
    <message id="update.checkNow">
        <source>Check now</source>
        <translation>Check now</translation>
    </message>
    <message id="update.checking">
        <source>Checking…</source>
        <translation>Checking…</translation>
    </message>
    <message id="update.upToDate.title">
        <source>You are up to date</source>
        <translation>You are up to date</translation>
    </message>
    <message id="update.upToDate.message %@">
        <source>marbleTray %1 is the latest version.</source>
        <translation>marbleTray %1 is the latest version.</translation>
    </message>
    <message id="update.error.title">
        <source>The update check failed</source>
        <translation>The update check failed</translation>
    </message>
    <message id="update.error.noFeed">
        <source>No update feed is configured for this build.</source>
        <translation>No update feed is configured for this build.</translation>
    </message>
    <message id="update.error.feedRefused">
        <source>The update feed address is refused: only https addresses are allowed.</source>
        <translation>The update feed address is refused: only https addresses are allowed.</translation>
    </message>
    <message id="update.error.badServerResponse">
        <source>The server sent an unexpected response.</source>
        <translation>The server sent an unexpected response.</translation>
    </message>
    <message id="update.error.invalidFeed %@">
        <source>The update feed could not be read (%1).</source>
        <translation>The update feed could not be read (%1).</translation>
    </message>
    <message id="update.error.fetchFailed %@">
        <source>The update feed could not be fetched (%1).</source>
        <translation>The update feed could not be fetched (%1).</translation>
    </message>
    <message id="tip.title">
        <source>Enjoying marbleTray?</source>
        <translation>Enjoying marbleTray?</translation>
    </message>
    <message id="tip.message">
        <source>You have used marbleTray for a while now. If it helps you, a small tip keeps it going.</source>
        <translation>You have used marbleTray for a while now. If it helps you, a small tip keeps it going.</translation>
    </message>
    <message id="tip.buy">
        <source>Leave a tip</source>
        <translation>Leave a tip</translation>
    </message>
    <message id="tip.later">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="tip.neverAgain">
        <source>Don’t ask again</source>
        <translation>Don’t ask again</translation>
    </message>
    <message id="edit.deleteLink">
        <source>Delete Link</source>
        <translation>Delete Link</translation>
    </message>
    <message id="edit.color">
        <source>Colour</source>
        <translation>Colour</translation>
    </message>
    <message id="edit.locate">
        <source>Locate…</source>
        <translation>Locate…</translation>
    </message>
    <message id="sheet.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="weather.condition.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="weather.condition.mainlyClear">
        <source>Mainly clear</source>
        <translation>Mainly clear</translation>
    </message>
    <message id="weather.condition.partlyCloudy">
        <source>Partly cloudy</source>
        <translation>Partly cloudy</translation>
    </message>
    <message id="weather.condition.overcast">
        <source>Overcast</source>
        <translation>Overcast</translation>
    </message>
    <message id="weather.condition.fog">
        <source>Fog</source>
        <translation>Fog</translation>
    </message>
    <message id="weather.condition.drizzle">
        <source>Drizzle</source>
        <translation>Drizzle</translation>
    </message>
    <message id="weather.condition.freezingDrizzle">
        <source>Freezing drizzle</source>
        <translation>Freezing drizzle</translation>
    </message>
    <message id="weather.condition.rain">
        <source>Rain</source>
        <translation>Rain</translation>
    </message>
    <message id="weather.condition.freezingRain">
        <source>Freezing rain</source>
        <translation>Freezing rain</translation>
    </message>
    <message id="weather.condition.snow">
        <source>Snow</source>
        <translation>Snow</translation>
    </message>
    <message id="weather.condition.showers">
        <source>Showers</source>
        <translation>Showers</translation>
    </message>
    <message id="weather.condition.snowShowers">
        <source>Snow showers</source>
        <translation>Snow showers</translation>
    </message>
    <message id="weather.condition.thunderstorm">
        <source>Thunderstorm</source>
        <translation>Thunderstorm</translation>
    </message>
    <message id="weather.condition.cloudy">
        <source>Cloudy</source>
        <translation>Cloudy</translation>
    </message>
    <message id="weather.subtitle">
        <source>Current weather in the menu</source>
        <translation>Current weather in the menu</translation>
    </message>
    <message id="weather.locationLabel">
        <source>Location</source>
        <translation>Location</translation>
    </message>
    <message id="weather.modeAutomatic">
        <source>Current location</source>
        <translation>Current location</translation>
    </message>
    <message id="weather.modeManual">
        <source>City</source>
        <translation>City</translation>
    </message>
    <message id="weather.cityPlaceholder">
        <source>City name</source>
        <translation>City name</translation>
    </message>
    <message id="weather.locationPending">
        <source>Waiting for the location…</source>
        <translation>Waiting for the location…</translation>
    </message>
    <message id="weather.locationUnavailable">
        <source>Your location is unavailable: no location service answered, or it refused.</source>
        <translation>Your location is unavailable: no location service answered, or it refused.</translation>
    </message>
    <message id="weather.chooseCity">
        <source>Choose a City</source>
        <translation>Choose a City</translation>
    </message>
    <message id="weather.unavailable">
        <source>Weather unavailable for now</source>
        <translation>Weather unavailable for now</translation>
    </message>
    <message id="weather.style">
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message id="wifi.channel %lld">
        <source>Channel %1</source>
        <translation>Channel %1</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="timer.cancel">
        <source>Cancel timer</source>
        <translation>Cancel timer</translation>
    </message>
    <message id="timer.doneTitle">
        <source>Time is up</source>
        <translation>Time is up</translation>
    </message>
    <message id="timer.doneMessage %@">
        <source>Your %1 timer has finished.</source>
        <translation>Your %1 timer has finished.</translation>
    </message>
    <message id="timer.customTitle">
        <source>Custom timer</source>
        <translation>Custom timer</translation>
    </message>
    <message id="timer.customSubtitle">
        <source>Slide to choose the duration</source>
        <translation>Slide to choose the duration</translation>
    </message>
    <message id="timer.startButton">
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message id="clipboard.typeRTF">
        <source>Rich text</source>
        <translation>Rich text</translation>
    </message>
    <message id="clipboard.typeImage">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="clipboard.typeFiles %lld">
        <source>%1 files</source>
        <translation>%1 files</translation>
    </message>
    <message id="clipboard.typeFile">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="clipboard.typeOther">
        <source>Other content</source>
        <translation>Other content</translation>
    </message>
    <message id="calendar.tomorrow">
        <source>Tomorrow</source>
        <translation>Tomorrow</translation>
    </message>
    <message id="calendar.scope.today">
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message id="calendar.scope.day">
        <source>Next day with events</source>
        <translation>Next day with events</translation>
    </message>
    <message id="calendar.scope.all">
        <source>All upcoming</source>
        <translation>All upcoming</translation>
    </message>
    <message id="calendar.subtitle">
        <source>Upcoming events in the menu</source>
        <translation>Upcoming events in the menu</translation>
    </message>
    <message id="calendar.maxEvents">
        <source>Events shown</source>
        <translation>Events shown</translation>
    </message>
    <message id="calendar.scope">
        <source>Days</source>
        <translation>Days</translation>
    </message>
    <message id="calendar.consentTitle">
        <source>Read your calendars?</source>
        <translation>Read your calendars?</translation>
    </message>
    <message id="calendar.consentMessage">
        <source>marbleTray can show your upcoming events. It reads the iCalendar files of your local calendars (Evolution, vdir folders and folders you add) and never changes them.</source>
        <translation>marbleTray can show your upcoming events. It reads the iCalendar files of your local calendars (Evolution, vdir folders and folders you add) and never changes them.</translation>
    </message>
    <message id="calendar.consentAllow">
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message id="calendar.consentDeny">
        <source>Don't Allow</source>
        <translation>Don't Allow</translation>
    </message>
    <message id="calendar.consentLater">
        <source>Not Now</source>
        <translation>Not Now</translation>
    </message>
    <message id="calendar.allowAccess">
        <source>Allow Access…</source>
        <translation>Allow Access…</translation>
    </message>
    <message id="calendar.withdrawAccess">
        <source>Withdraw Access</source>
        <translation>Withdraw Access</translation>
    </message>
    <message id="calendar.accessGranted">
        <source>marbleTray reads the calendars listed below.</source>
        <translation>marbleTray reads the calendars listed below.</translation>
    </message>
    <message id="calendar.locations">
        <source>Calendars read</source>
        <translation>Calendars read</translation>
    </message>
    <message id="calendar.addFolder">
        <source>Add Folder…</source>
        <translation>Add Folder…</translation>
    </message>
    <message id="calendar.removeFolder">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="calendar.standardLocation">
        <source>Found in a standard place</source>
        <translation>Found in a standard place</translation>
    </message>
    <message id="calendar.noLocations">
        <source>No calendar found yet</source>
        <translation>No calendar found yet</translation>
    </message>
    <message id="calendar.skipped">
        <source>Not read, they take too much time or memory to read:</source>
        <translation>Not read, they take too much time or memory to read:</translation>
    </message>
    <message id="calendar.readAgain">
        <source>Read Again</source>
        <translation>Read Again</translation>
    </message>
    <message id="calendar.chooseFolder">
        <source>Choose a folder of calendar files (.ics)</source>
        <translation>Choose a folder of calendar files (.ics)</translation>
    </message>
    <message id="edit.moveUp">
        <source>Move Up</source>
        <translation>Move Up</translation>
    </message>
    <message id="edit.moveDown">
        <source>Move Down</source>
        <translation>Move Down</translation>
    </message>
    <message id="edit.outdent">
        <source>Move Out of Group</source>
        <translation>Move Out of Group</translation>
    </message>
    <message id="edit.indent">
        <source>Move Into Group Above</source>
        <translation>Move Into Group Above</translation>
    </message>
    <message id="edit.moveTo">
        <source>Move To</source>
        <translation>Move To</translation>
    </message>
    <message id="edit.moveToRoot">
        <source>Top Level</source>
        <translation>Top Level</translation>
    </message>
    <message id="edit.icon">
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message id="edit.saveName">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="shortcut.recording">
        <source>Press a shortcut…</source>
        <translation>Press a shortcut…</translation>
    </message>
    <message id="shortcut.conflictWarning %@">
        <source>%1 is often used by applications</source>
        <translation>%1 is often used by applications</translation>
    </message>
    <message id="import.fileOpenTitle">
        <source>Open this export file?</source>
        <translation>Open this export file?</translation>
    </message>
    <message id="import.fileOpenChoice %@ %@">
        <source>What do you want to do with “%1”? %2 Sync lists the changes it would make and asks before applying them.</source>
        <translation>What do you want to do with “%1”? %2 Sync lists the changes it would make and asks before applying them.</translation>
    </message>
    <message id="import.replaceAll">
        <source>Replace All</source>
        <translation>Replace All</translation>
    </message>
    <message id="import.merge">
        <source>Merge</source>
        <translation>Merge</translation>
    </message>
    <message id="import.sync">
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message id="export.title">
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message id="import.title">
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message id="import.imported %lld" numerus="yes">
        <source>%n links imported.</source>
        <translation>
            <numerusform>%Ln link imported.</numerusform>
            <numerusform>%Ln links imported.</numerusform>
        </translation>
    </message>
    <message id="import.added %lld" numerus="yes">
        <source>%n links added.</source>
        <translation>
            <numerusform>%Ln link added.</numerusform>
            <numerusform>%Ln links added.</numerusform>
        </translation>
    </message>
    <message id="import.briskLaunchImported %lld" numerus="yes">
        <source>%n brisk-launch slots imported.</source>
        <translation>
            <numerusform>%Ln brisk-launch slot imported.</numerusform>
            <numerusform>%Ln brisk-launch slots imported.</numerusform>
        </translation>
    </message>
    <message id="import.settingsReplaced">
        <source>This computer’s settings were replaced with the file’s.</source>
        <translation>This computer’s settings were replaced with the file’s.</translation>
    </message>
    <message id="import.settingsTaken">
        <source>The file’s settings, newer than this computer’s, were taken.</source>
        <translation>The file’s settings, newer than this computer’s, were taken.</translation>
    </message>
    <message id="import.settingsKept">
        <source>This computer’s settings were kept: the file’s are not newer.</source>
        <translation>This computer’s settings were kept: the file’s are not newer.</translation>
    </message>
    <message id="import.versionWarning %lld" numerus="yes">
        <source>This file comes from a newer version or holds links that could not be read (%n skipped).</source>
        <translation>
            <numerusform>This file comes from a newer version or holds links that could not be read (%Ln skipped).</numerusform>
            <numerusform>This file comes from a newer version or holds links that could not be read (%Ln skipped).</numerusform>
        </translation>
    </message>
    <message id="error.import %@">
        <source>The file could not be imported: %1</source>
        <translation>The file could not be imported: %1</translation>
    </message>
    <message id="import.replaceTooLarge %@ %@">
        <source>%1 A replace first keeps a backup of them, and no computer could read a backup that large, so nothing was replaced; the file itself is fine. %2</source>
        <translation>%1 A replace first keeps a backup of them, and no computer could read a backup that large, so nothing was replaced; the file itself is fine. %2</translation>
    </message>
    <message id="import.fileDamaged">
        <source>The file is incomplete or damaged.</source>
        <translation>The file is incomplete or damaged.</translation>
    </message>
    <message id="import.nulInName %@">
        <source>“%1” was not opened: its name holds a NUL character (shown as ␀), which no file name can hold, so it does not say which file to open.</source>
        <translation>“%1” was not opened: its name holds a NUL character (shown as ␀), which no file name can hold, so it does not say which file to open.</translation>
    </message>
    <message id="import.relativeName %@">
        <source>“%1” was not opened: its name is relative to a folder this running marbleTray does not know, so it does not say which file to open. Name the file by its full path.</source>
        <translation>“%1” was not opened: its name is relative to a folder this running marbleTray does not know, so it does not say which file to open. Name the file by its full path.</translation>
    </message>
    <message id="cloudSync.configureChoice.title">
        <source>A Sync File Already Exists</source>
        <translation>A Sync File Already Exists</translation>
    </message>
    <message id="cloudSync.configureChoice.message">
        <source>The sync folder already holds a sync file. Use it (its links and settings are then imported), or replace it with this computer’s data (merged with it first)?</source>
        <translation>The sync folder already holds a sync file. Use it (its links and settings are then imported), or replace it with this computer’s data (merged with it first)?</translation>
    </message>
    <message id="cloudSync.configureChoice.useExisting">
        <source>Use Existing File</source>
        <translation>Use Existing File</translation>
    </message>
    <message id="cloudSync.configureChoice.createNew">
        <source>Replace with This Computer’s Data</source>
        <translation>Replace with This Computer’s Data</translation>
    </message>
    <message id="cloudSync.error.folderUnavailable">
        <source>Sync folder not available</source>
        <translation>Sync folder not available</translation>
    </message>
    <message id="cloudSync.error.setupUnavailable">
        <source>Sync folder not available. Choose an existing folder you can write to in the sync settings.</source>
        <translation>Sync folder not available. Choose an existing folder you can write to in the sync settings.</translation>
    </message>
    <message id="cloudSync.error.fileMissing">
        <source>Sync file path not found</source>
        <translation>Sync file path not found</translation>
    </message>
    <message id="cloudSync.error.fileNotFound">
        <source>Sync file not found in the sync folder</source>
        <translation>Sync file not found in the sync folder</translation>
    </message>
    <message id="cloudSync.error.repeatedConflict">
        <source>Repeated conflict with another device — try again</source>
        <translation>Repeated conflict with another device — try again</translation>
    </message>
    <message id="cloudSync.error.locked">
        <source>Another program on this computer has been writing the sync file for a while. Try again later.</source>
        <translation>Another program on this computer has been writing the sync file for a while. Try again later.</translation>
    </message>
    <message id="cloudSync.error.fileChanging">
        <source>The sync file changed after you were asked about replacing it, so it may still be arriving. Nothing was replaced; try “Sync Now” again once it has stopped changing.</source>
        <translation>The sync file changed after you were asked about replacing it, so it may still be arriving. Nothing was replaced; try “Sync Now” again once it has stopped changing.</translation>
    </message>
    <message id="cloudSync.error.anothersFile %@">
        <source>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; ask its owner to move it away, or choose another sync folder.</source>
        <translation>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; ask its owner to move it away, or choose another sync folder.</translation>
    </message>
    <message id="cloudSync.problem.unreadable">
        <source>The sync file cannot be read: it may be damaged, cut short or still being copied. Automatic sync waits for a file it can read; “Sync now” can replace it with this computer’s links.</source>
        <translation>The sync file cannot be read: it may be damaged, cut short or still being copied. Automatic sync waits for a file it can read; “Sync now” can replace it with this computer’s links.</translation>
    </message>
    <message id="cloudSync.problem.newerFormat">
        <source>The sync file was written by a newer version of marbleTray. Update marbleTray on this computer: until then automatic sync leaves the file alone.</source>
        <translation>The sync file was written by a newer version of marbleTray. Update marbleTray on this computer: until then automatic sync leaves the file alone.</translation>
    </message>
    <message id="cloudSync.problem.notRegular">
        <source>Something other than a file is in the sync file’s place (a link, a folder, a FIFO or a device). marbleTray neither reads it nor writes through it: remove it, and sync goes on.</source>
        <translation>Something other than a file is in the sync file’s place (a link, a folder, a FIFO or a device). marbleTray neither reads it nor writes through it: remove it, and sync goes on.</translation>
    </message>
    <message id="cloudSync.problem.leftOutNotKept %@">
        <source>The sync file holds links that this computer’s tree cannot hold (nested too deep, or inside a link that is not a group), and no copy of them could be kept: %1. Until a copy can be kept, sync neither merges the file nor writes over it, so no machine loses them; it tries again at each check and whenever the file changes.</source>
        <translation>The sync file holds links that this computer’s tree cannot hold (nested too deep, or inside a link that is not a group), and no copy of them could be kept: %1. Until a copy can be kept, sync neither merges the file nor writes over it, so no machine loses them; it tries again at each check and whenever the file changes.</translation>
    </message>
    <message id="cloudSync.notice.heldTitle">
        <source>Sync is waiting</source>
        <translation>Sync is waiting</translation>
    </message>
    <message id="cloudSync.notice.held">
        <source>Links of the sync file could not be kept aside on this computer, so sync waits rather than lose them. To see why, right-click the tray icon, choose Settings…, then Preferences › Sync.</source>
        <translation>Links of the sync file could not be kept aside on this computer, so sync waits rather than lose them. To see why, right-click the tray icon, choose Settings…, then Preferences › Sync.</translation>
    </message>
    <message id="cloudSync.problem.tooLarge %@ %@">
        <source>%1 So that no computer gets a sync file it cannot read, this computer’s changes are not written to it: they stay here, and sync sends them by itself once your links and notes fit. %2</source>
        <translation>%1 So that no computer gets a sync file it cannot read, this computer’s changes are not written to it: they stay here, and sync sends them by itself once your links and notes fit. %2</translation>
    </message>
    <message id="cloudSync.problem.fileTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. Automatic sync leaves it alone; “Sync Now” can replace it with this computer’s links, after keeping a copy of it in marbleTray’s backup folder.</source>
        <translation>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. Automatic sync leaves it alone; “Sync Now” can replace it with this computer’s links, after keeping a copy of it in marbleTray’s backup folder.</translation>
    </message>
    <message id="cloudSync.problem.fileTooLargeToKeep %@ %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. It is also too large for marbleTray to keep a copy of (more than %3), so marbleTray never replaces it. Move it out of the sync folder yourself, and sync can go on.</source>
        <translation>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. It is also too large for marbleTray to keep a copy of (more than %3), so marbleTray never replaces it. Move it out of the sync folder yourself, and sync can go on.</translation>
    </message>
    <message id="cloudSync.notice.fileTooLarge %@">
        <source>The sync file is larger than the %1 that marbleTray reads, so sync waits. To replace it with this computer’s links, right-click the tray icon, choose Settings…, then Preferences › Sync and “Sync Now”.</source>
        <translation>The sync file is larger than the %1 that marbleTray reads, so sync waits. To replace it with this computer’s links, right-click the tray icon, choose Settings…, then Preferences › Sync and “Sync Now”.</translation>
    </message>
    <message id="cloudSync.notice.fileTooLargeToKeep %@">
        <source>The sync file is larger than the %1 that marbleTray reads, so sync waits. It is too large for marbleTray to keep a copy of, so it is never replaced: move it out of the sync folder yourself. To see which folder, right-click the tray icon, choose Settings…, then Preferences › Sync.</source>
        <translation>The sync file is larger than the %1 that marbleTray reads, so sync waits. It is too large for marbleTray to keep a copy of, so it is never replaced: move it out of the sync folder yourself. To see which folder, right-click the tray icon, choose Settings…, then Preferences › Sync.</translation>
    </message>
    <message id="cloudSync.error.tooLarge %@ %@">
        <source>%1 Nothing was written, so that no computer gets a sync file it cannot read. %2</source>
        <translation>%1 Nothing was written, so that no computer gets a sync file it cannot read. %2</translation>
    </message>
    <message id="cloudSync.lastError %@">
        <source>The last sync did not succeed: %1</source>
        <translation>The last sync did not succeed: %1</translation>
    </message>
    <message id="cloudSync.replaceUnusable.title">
        <source>Replace the sync file with this computer’s links?</source>
        <translation>Replace the sync file with this computer’s links?</translation>
    </message>
    <message id="cloudSync.replaceUnusable.message">
        <source>The sync file cannot be read. Replacing it writes this computer’s links and settings in its place, for every machine; what the file holds now is kept as a copy in marbleTray’s backup folder.</source>
        <translation>The sync file cannot be read. Replacing it writes this computer’s links and settings in its place, for every machine; what the file holds now is kept as a copy in marbleTray’s backup folder.</translation>
    </message>
    <message id="cloudSync.replaceNewer.message">
        <source>The sync file was written by a newer version of marbleTray. Replacing it writes this computer’s links and settings in the older format, for every machine, and what the newer version wrote is lost to them; a copy of the file is kept in marbleTray’s backup folder. Updating marbleTray on this computer is the better way.</source>
        <translation>The sync file was written by a newer version of marbleTray. Replacing it writes this computer’s links and settings in the older format, for every machine, and what the newer version wrote is lost to them; a copy of the file is kept in marbleTray’s backup folder. Updating marbleTray on this computer is the better way.</translation>
    </message>
    <message id="cloudSync.replaceUnusable.action">
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message id="menu.newLinkShort">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="menu.newNoteShort">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="menu.briskAdd">
        <source>Add a link</source>
        <translation>Add a link</translation>
    </message>
    <message id="menu.briskNote">
        <source>New note</source>
        <translation>New note</translation>
    </message>
    <message id="clipboard.title">
        <source>Clipboard</source>
        <translation>Clipboard</translation>
    </message>
    <message id="clipboard.empty">
        <source>Clipboard history is empty</source>
        <translation>Clipboard history is empty</translation>
    </message>
    <message id="calendar.accessRequired">
        <source>Calendar access required</source>
        <translation>Calendar access required</translation>
    </message>
    <message id="wifi.notConnected">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="wifi.noIP">
        <source>No IP address</source>
        <translation>No IP address</translation>
    </message>
    <message id="weather.minMax %@ %@">
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message id="wifi.signalPercent %lld">
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message id="settings.windowName">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settings.showSettings">
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message id="settings.section.links">
        <source>Links</source>
        <translation>Links</translation>
    </message>
    <message id="settings.selectHint">
        <source>Select a link, a group or a note to edit it.</source>
        <translation>Select a link, a group or a note to edit it.</translation>
    </message>
    <message id="settings.newLink">
        <source>New Link</source>
        <translation>New Link</translation>
    </message>
    <message id="settings.newGroup">
        <source>New Group</source>
        <translation>New Group</translation>
    </message>
    <message id="settings.newNote">
        <source>New Note</source>
        <translation>New Note</translation>
    </message>
    <message id="sheet.newFolder">
        <source>New Group</source>
        <translation>New Group</translation>
    </message>
    <message id="sheet.folderName">
        <source>Group name</source>
        <translation>Group name</translation>
    </message>
    <message id="sheet.create">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="delete.confirmTitle">
        <source>Delete this link?</source>
        <translation>Delete this link?</translation>
    </message>
    <message id="delete.confirmMessage %@">
        <source>The link “%1” will be removed from your links.</source>
        <translation>The link “%1” will be removed from your links.</translation>
    </message>
    <message id="delete.confirmMessageFile %@">
        <source>Only the link “%1” will be removed: the file itself stays where it is.</source>
        <translation>Only the link “%1” will be removed: the file itself stays where it is.</translation>
    </message>
    <message id="delete.confirmMessageFolder %@">
        <source>Only the link “%1” will be removed: the folder and its files stay where they are.</source>
        <translation>Only the link “%1” will be removed: the folder and its files stay where they are.</translation>
    </message>
    <message id="delete.confirmMessageGroup %@">
        <source>The group “%1” and the links in it will be removed from your links. No file on disk is touched.</source>
        <translation>The group “%1” and the links in it will be removed from your links. No file on disk is touched.</translation>
    </message>
    <message id="delete.confirmMessageNote %@">
        <source>The note “%1” and its text will be deleted.</source>
        <translation>The note “%1” and its text will be deleted.</translation>
    </message>
    <message id="delete.confirm">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="type.file">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="type.folder">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="type.group">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="type.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="type.smb">
        <source>SMB share</source>
        <translation>SMB share</translation>
    </message>
    <message id="type.afp">
        <source>AFP share</source>
        <translation>AFP share</translation>
    </message>
    <message id="type.ftp">
        <source>FTP server</source>
        <translation>FTP server</translation>
    </message>
    <message id="type.nfs">
        <source>NFS share</source>
        <translation>NFS share</translation>
    </message>
    <message id="type.vnc">
        <source>Screen sharing (VNC)</source>
        <translation>Screen sharing (VNC)</translation>
    </message>
    <message id="type.email">
        <source>Email address</source>
        <translation>Email address</translation>
    </message>
    <message id="type.web">
        <source>Web page</source>
        <translation>Web page</translation>
    </message>
    <message id="type.url">
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message id="edit.itemsEmpty">
        <source>No items</source>
        <translation>No items</translation>
    </message>
    <message id="edit.items %lld" numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%Ln item</numerusform>
            <numerusform>%Ln items</numerusform>
        </translation>
    </message>
    <message id="edit.open">
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message id="edit.copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="edit.selectAll">
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message id="edit.revealInFinder">
        <source>Show in Folder</source>
        <translation>Show in Folder</translation>
    </message>
    <message id="edit.path">
        <source>Path</source>
        <translation>Path</translation>
    </message>
    <message id="edit.editURL">
        <source>Edit the address</source>
        <translation>Edit the address</translation>
    </message>
    <message id="URL">
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message id="edit.created %@">
        <source>Created %1</source>
        <translation>Created %1</translation>
    </message>
    <message id="edit.modified %@">
        <source>Modified %1</source>
        <translation>Modified %1</translation>
    </message>
    <message id="edit.rowLevel %lld">
        <source>Level %1</source>
        <translation>Level %1</translation>
    </message>
    <message id="edit.rowLevelInGroup %lld %@">
        <source>Level %1, in %2</source>
        <translation>Level %1, in %2</translation>
    </message>
    <message id="edit.refreshIcon">
        <source>Refresh Icon</source>
        <translation>Refresh Icon</translation>
    </message>
    <message id="edit.removeIcon">
        <source>Remove Icon</source>
        <translation>Remove Icon</translation>
    </message>
    <message id="edit.sortAlphabetically">
        <source>Sort by name</source>
        <translation>Sort by name</translation>
    </message>
    <message id="menu.colored">
        <source>Colour in the menu</source>
        <translation>Colour in the menu</translation>
    </message>
    <message id="note.openEditor">
        <source>Open in Window</source>
        <translation>Open in Window</translation>
    </message>
    <message id="wifi.apNameTitle">
        <source>Name this access point</source>
        <translation>Name this access point</translation>
    </message>
    <message id="wifi.apNamePlaceholder">
        <source>Name (e.g. Living room)</source>
        <translation>Name (e.g. Living room)</translation>
    </message>
    <message id="sheet.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="note.defaultName">
        <source>New note</source>
        <translation>New note</translation>
    </message>
    <message id="note.refusedTitle">
        <source>Not added to the note</source>
        <translation>Not added to the note</translation>
    </message>
    <message id="note.refusedTooLarge %lld">
        <source>This would make the note larger than the %1 MiB of text that a note holds, so nothing was added: the note is as it was. Keep a text this long in a file and add a link to the file, or split it over several notes.</source>
        <translation>This would make the note larger than the %1 MiB of text that a note holds, so nothing was added: the note is as it was. Keep a text this long in a file and add a link to the file, or split it over several notes.</translation>
    </message>
    <message id="note.refusedLongParagraph %lld">
        <source>This would make a paragraph of the note longer than the %1 KiB that a note holds in one paragraph, so nothing was added: the note is as it was. Break the text into shorter paragraphs, or keep it in a file and add a link to the file.</source>
        <translation>This would make a paragraph of the note longer than the %1 KiB that a note holds in one paragraph, so nothing was added: the note is as it was. Break the text into shorter paragraphs, or keep it in a file and add a link to the file.</translation>
    </message>
    <message id="note.refusedManyParagraphs %lld">
        <source>This would give the note more than the %1 paragraphs that a note holds, so nothing was added: the note is as it was. Join short lines into longer paragraphs, or keep the text in a file and add a link to the file.</source>
        <translation>This would give the note more than the %1 paragraphs that a note holds, so nothing was added: the note is as it was. Join short lines into longer paragraphs, or keep the text in a file and add a link to the file.</translation>
    </message>
    <message id="note.refusedFormattedUnread">
        <source>This formatted text is too long to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text, or keep it in a file and add a link to the file.</source>
        <translation>This formatted text is too long to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text, or keep it in a file and add a link to the file.</translation>
    </message>
    <message id="note.dropRefusedFormattedUnread">
        <source>The note cannot take this formatted text: it is too long to be read in time, and it comes without a plain-text form.</source>
        <translation>The note cannot take this formatted text: it is too long to be read in time, and it comes without a plain-text form.</translation>
    </message>
    <message id="note.refusedFormattedTooDeep %lld">
        <source>This formatted text nests its parts more than %1 levels deep, too deep to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text.</source>
        <translation>This formatted text nests its parts more than %1 levels deep, too deep to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text.</translation>
    </message>
    <message id="note.dropRefusedFormattedTooDeep %lld">
        <source>The note cannot take this formatted text: its parts nest more than %1 levels deep, too deep to be read in time, and it comes without a plain-text form.</source>
        <translation>The note cannot take this formatted text: its parts nest more than %1 levels deep, too deep to be read in time, and it comes without a plain-text form.</translation>
    </message>
    <message id="note.refusedUnavailable">
        <source>The text could not be had from the other program: it did not hand over what it offered, perhaps because it is busy. Nothing was added: the note is as it was. Try again once that program answers.</source>
        <translation>The text could not be had from the other program: it did not hand over what it offered, perhaps because it is busy. Nothing was added: the note is as it was. Try again once that program answers.</translation>
    </message>
    <message id="note.dropRefusedUnavailable">
        <source>The note cannot take this: its text could not be had from the other program.</source>
        <translation>The note cannot take this: its text could not be had from the other program.</translation>
    </message>
    <message id="note.dropRefusedTooLarge %lld">
        <source>The note cannot take this: it would be larger than the %1 MiB of text that a note holds.</source>
        <translation>The note cannot take this: it would be larger than the %1 MiB of text that a note holds.</translation>
    </message>
    <message id="note.dropRefusedLongParagraph %lld">
        <source>The note cannot take this here: a paragraph would be longer than the %1 KiB that a note holds in one paragraph.</source>
        <translation>The note cannot take this here: a paragraph would be longer than the %1 KiB that a note holds in one paragraph.</translation>
    </message>
    <message id="note.dropRefusedManyParagraphs %lld">
        <source>The note cannot take this: it would have more than the %1 paragraphs that a note holds.</source>
        <translation>The note cannot take this: it would have more than the %1 paragraphs that a note holds.</translation>
    </message>
    <message id="note.large.tooLarge %@ %@">
        <source>This note holds %1 of text, more than the %2 that the note editor takes.</source>
        <translation>This note holds %1 of text, more than the %2 that the note editor takes.</translation>
    </message>
    <message id="note.large.justTooLarge %@">
        <source>This note holds a little more than the %1 of text that the note editor takes.</source>
        <translation>This note holds a little more than the %1 of text that the note editor takes.</translation>
    </message>
    <message id="note.large.longParagraph %@ %@">
        <source>A paragraph of this note holds %1 of text, more than the %2 that the note editor takes in one paragraph.</source>
        <translation>A paragraph of this note holds %1 of text, more than the %2 that the note editor takes in one paragraph.</translation>
    </message>
    <message id="note.large.justLongParagraph %@">
        <source>A paragraph of this note holds a little more than the %1 of text that the note editor takes in one paragraph.</source>
        <translation>A paragraph of this note holds a little more than the %1 of text that the note editor takes in one paragraph.</translation>
    </message>
    <message id="note.large.manyParagraphs %lld %lld">
        <source>This note holds %1 paragraphs, more than the %2 that the note editor takes.</source>
        <translation>This note holds %1 paragraphs, more than the %2 that the note editor takes.</translation>
    </message>
    <message id="note.large.richTextTooLarge %@ %@">
        <source>This note’s formatted text takes %1, more than the %2 that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>This note’s formatted text takes %1, more than the %2 that marbleTray reads, so the note editor cannot take it without losing text.</translation>
    </message>
    <message id="note.large.richTextJustTooLarge %@">
        <source>This note’s formatted text takes a little more than the %1 that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>This note’s formatted text takes a little more than the %1 that marbleTray reads, so the note editor cannot take it without losing text.</translation>
    </message>
    <message id="note.large.notShownParagraph %@">
        <source>Its longest paragraph, of %1, is too long to be laid out here, so its text is not shown; it is kept whole, as it is.</source>
        <translation>Its longest paragraph, of %1, is too long to be laid out here, so its text is not shown; it is kept whole, as it is.</translation>
    </message>
    <message id="note.large.shown">
        <source>It is shown here read-only and kept whole, as it is.</source>
        <translation>It is shown here read-only and kept whole, as it is.</translation>
    </message>
    <message id="note.large.notShown">
        <source>It is too large to be laid out here, so its text is not shown; it is kept whole, as it is.</source>
        <translation>It is too large to be laid out here, so its text is not shown; it is kept whole, as it is.</translation>
    </message>
    <message id="note.large.advice">
        <source>To shorten it, copy what you need into a new note, or save its text as a file and add a link to that file; then delete this note.</source>
        <translation>To shorten it, copy what you need into a new note, or save its text as a file and add a link to that file; then delete this note.</translation>
    </message>
    <message id="note.large.adviceNotShown">
        <source>To keep its text, save it as a file and add a link to that file; then delete this note.</source>
        <translation>To keep its text, save it as a file and add a link to that file; then delete this note.</translation>
    </message>
    <message id="note.large.saveText">
        <source>Save Text As…</source>
        <translation>Save Text As…</translation>
    </message>
    <message id="note.large.delete">
        <source>Delete Note…</source>
        <translation>Delete Note…</translation>
    </message>
    <message id="note.large.saveTitle">
        <source>Save the note’s text as a file</source>
        <translation>Save the note’s text as a file</translation>
    </message>
    <message id="note.large.richTextUnreadable">
        <source>This note’s formatted text is not in a form that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>This note’s formatted text is not in a form that marbleTray reads, so the note editor cannot take it without losing text.</translation>
    </message>
    <message id="note.large.richTextShorter">
        <source>This note’s formatted text holds less text than the plain text stored with it, so the note editor cannot take it without losing text.</source>
        <translation>This note’s formatted text holds less text than the plain text stored with it, so the note editor cannot take it without losing text.</translation>
    </message>
    <message id="note.large.richTextLeftOut">
        <source>This note’s formatted text holds parts that marbleTray does not read (pictures, objects, footnotes, comments, headers or footers), so the note editor cannot take it without losing them.</source>
        <translation>This note’s formatted text holds parts that marbleTray does not read (pictures, objects, footnotes, comments, headers or footers), so the note editor cannot take it without losing them.</translation>
    </message>
    <message id="note.large.plainShown">
        <source>Its plain text is shown here read-only, and the note is kept whole, as it is.</source>
        <translation>Its plain text is shown here read-only, and the note is kept whole, as it is.</translation>
    </message>
    <message id="note.large.richTextShown">
        <source>Its text is shown here read-only without them, and the note is kept whole, as it is.</source>
        <translation>Its text is shown here read-only without them, and the note is kept whole, as it is.</translation>
    </message>
    <message id="note.large.noPlainText">
        <source>It has no plain text to show; the note is kept whole, as it is.</source>
        <translation>It has no plain text to show; the note is kept whole, as it is.</translation>
    </message>
    <message id="note.large.adviceRichText">
        <source>To keep it, save it as a file (Save Formatted Text As… writes it as it is stored, an RTF document that word processors open) and add a link to that file; then delete this note.</source>
        <translation>To keep it, save it as a file (Save Formatted Text As… writes it as it is stored, an RTF document that word processors open) and add a link to that file; then delete this note.</translation>
    </message>
    <message id="note.large.adviceBoth">
        <source>To keep it whole, save both its formatted text with Save Formatted Text As… (as it is stored, an RTF document that word processors open) and its plain text with Save Text As…, and add links to both files; then delete this note.</source>
        <translation>To keep it whole, save both its formatted text with Save Formatted Text As… (as it is stored, an RTF document that word processors open) and its plain text with Save Text As…, and add links to both files; then delete this note.</translation>
    </message>
    <message id="note.large.saveRichText">
        <source>Save Formatted Text As…</source>
        <translation>Save Formatted Text As…</translation>
    </message>
    <message id="note.large.saveRichTextTitle">
        <source>Save the note’s formatted text as an RTF file</source>
        <translation>Save the note’s formatted text as an RTF file</translation>
    </message>
    <message id="note.large.saved %@">
        <source>The text was saved as %1.</source>
        <translation>The text was saved as %1.</translation>
    </message>
    <message id="note.large.saveFailed %@">
        <source>The text could not be saved: %1</source>
        <translation>The text could not be saved: %1</translation>
    </message>
    <message id="note.resetStyling">
        <source>Reset styling</source>
        <translation>Reset styling</translation>
    </message>
    <message id="sheet.add">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="edit.linkName">
        <source>Name (optional)</source>
        <translation>Name (optional)</translation>
    </message>
    <message id="briskAdd.dropHint">
        <source>Drop a file, a folder or a link here, or type an address below</source>
        <translation>Drop a file, a folder or a link here, or type an address below</translation>
    </message>
    <message id="briskAdd.urlPlaceholder">
        <source>Address or path</source>
        <translation>Address or path</translation>
    </message>
    <message id="briskAdd.paste">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="briskAdd.selectFolder">
        <source>Top level</source>
        <translation>Top level</translation>
    </message>
    <message id="note.conflictCopy %@">
        <source>%1 (conflicting copy)</source>
        <translation>%1 (conflicting copy)</translation>
    </message>
    <message id="note.keptCopy %@">
        <source>%1 (kept)</source>
        <translation>%1 (kept)</translation>
    </message>
    <message id="note.keptAfterRemoval %@">
        <source>This note was deleted while you were typing. Your text is kept in a new note, “%1”.</source>
        <translation>This note was deleted while you were typing. Your text is kept in a new note, “%1”.</translation>
    </message>
    <message id="sync.preview.title">
        <source>Sync preview</source>
        <translation>Sync preview</translation>
    </message>
    <message id="sync.result.noChanges">
        <source>No changes</source>
        <translation>No changes</translation>
    </message>
    <message id="sync.preview.noChangesDetail">
        <source>Your links are already up to date.</source>
        <translation>Your links are already up to date.</translation>
    </message>
    <message id="sync.preview.apply">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="sync.preview.duplicates">
        <source>Duplicates</source>
        <translation>Duplicates</translation>
    </message>
    <message id="sync.preview.duplicatesDetail">
        <source>These links share the same path and kind.</source>
        <translation>These links share the same path and kind.</translation>
    </message>
    <message id="sync.preview.duplicateInstances %lld">
        <source>%1 copies</source>
        <translation>%1 copies</translation>
    </message>
    <message id="sync.preview.added">
        <source>Added</source>
        <translation>Added</translation>
    </message>
    <message id="sync.preview.removed">
        <source>Removed</source>
        <translation>Removed</translation>
    </message>
    <message id="sync.preview.updated">
        <source>Updated</source>
        <translation>Updated</translation>
    </message>
    <message id="sync.confirmTitle">
        <source>Sync with this file?</source>
        <translation>Sync with this file?</translation>
    </message>
    <message id="sync.apply">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="sync.summary.updates %lld" numerus="yes">
        <source>%n links to update</source>
        <translation>
            <numerusform>%Ln link to update</numerusform>
            <numerusform>%Ln links to update</numerusform>
        </translation>
    </message>
    <message id="sync.summary.adds %lld" numerus="yes">
        <source>%n links to add</source>
        <translation>
            <numerusform>%Ln link to add</numerusform>
            <numerusform>%Ln links to add</numerusform>
        </translation>
    </message>
    <message id="sync.summary.removes %lld" numerus="yes">
        <source>%n links to remove</source>
        <translation>
            <numerusform>%Ln link to remove</numerusform>
            <numerusform>%Ln links to remove</numerusform>
        </translation>
    </message>
    <message id="sync.summary.duplicates %lld" numerus="yes">
        <source>%n groups of duplicates to clean up</source>
        <translation>
            <numerusform>%Ln group of duplicates to clean up</numerusform>
            <numerusform>%Ln groups of duplicates to clean up</numerusform>
        </translation>
    </message>
    <message id="sync.summary.noChanges">
        <source>No changes to apply.</source>
        <translation>No changes to apply.</translation>
    </message>
    <message id="sync.complete">
        <source>Sync complete</source>
        <translation>Sync complete</translation>
    </message>
    <message id="sync.result.updated %lld" numerus="yes">
        <source>%n links updated</source>
        <translation>
            <numerusform>%Ln link updated</numerusform>
            <numerusform>%Ln links updated</numerusform>
        </translation>
    </message>
    <message id="sync.result.added %lld" numerus="yes">
        <source>%n links added</source>
        <translation>
            <numerusform>%Ln link added</numerusform>
            <numerusform>%Ln links added</numerusform>
        </translation>
    </message>
    <message id="sync.result.removed %lld" numerus="yes">
        <source>%n links removed</source>
        <translation>
            <numerusform>%Ln link removed</numerusform>
            <numerusform>%Ln links removed</numerusform>
        </translation>
    </message>
    <message id="sync.result.duplicates %lld" numerus="yes">
        <source>%n duplicates removed</source>
        <translation>
            <numerusform>%Ln duplicate removed</numerusform>
            <numerusform>%Ln duplicates removed</numerusform>
        </translation>
    </message>
    <message id="sync.result.skipped %lld" numerus="yes">
        <source>%n links skipped: a name or an address is missing</source>
        <translation>
            <numerusform>%Ln link skipped: a name or an address is missing</numerusform>
            <numerusform>%Ln links skipped: a name or an address is missing</numerusform>
        </translation>
    </message>
    <message id="sync.details.iconChanged">
        <source>icon changed</source>
        <translation>icon changed</translation>
    </message>
    <message id="sync.details.colorChanged">
        <source>color changed</source>
        <translation>color changed</translation>
    </message>
    <message id="sync.details.pathChanged">
        <source>path changed</source>
        <translation>path changed</translation>
    </message>
    <message id="sync.details.noteChanged">
        <source>note text changed</source>
        <translation>note text changed</translation>
    </message>
    <message id="(%lld)">
        <source>(%1)</source>
        <translation>(%1)</translation>
    </message>
    <message id="backup.sectionTitle">
        <source>Backup</source>
        <translation>Backup</translation>
    </message>
    <message id="cloudSync.sectionTitle">
        <source>Sync Folder</source>
        <translation>Sync Folder</translation>
    </message>
    <message id="cloudSync.chooseFolderHint">
        <source>Choose a folder that a file-sync tool (Nextcloud, Syncthing, Dropbox…) or a network share keeps in step between your computers.</source>
        <translation>Choose a folder that a file-sync tool (Nextcloud, Syncthing, Dropbox…) or a network share keeps in step between your computers.</translation>
    </message>
    <message id="cloudSync.chooseFolder">
        <source>Choose Folder…</source>
        <translation>Choose Folder…</translation>
    </message>
    <message id="cloudSync.changeFolder">
        <source>Change…</source>
        <translation>Change…</translation>
    </message>
    <message id="cloudSync.chooseFolderMessage">
        <source>Choose the sync folder</source>
        <translation>Choose the sync folder</translation>
    </message>
    <message id="cloudSync.checkingFolder">
        <source>Looking at the sync folder…</source>
        <translation>Looking at the sync folder…</translation>
    </message>
    <message id="cloudSync.icloudUnavailable">
        <source>The sync folder cannot be reached or written to.</source>
        <translation>The sync folder cannot be reached or written to.</translation>
    </message>
    <message id="cloudSync.sectionSubtitle">
        <source>Share your links and settings with your other computers through the sync folder.</source>
        <translation>Share your links and settings with your other computers through the sync folder.</translation>
    </message>
    <message id="cloudSync.configure">
        <source>Set Up Sync</source>
        <translation>Set Up Sync</translation>
    </message>
    <message id="cloudSync.autoSync">
        <source>Sync automatically</source>
        <translation>Sync automatically</translation>
    </message>
    <message id="cloudSync.lastModifiedBy %@">
        <source>Last change: %1</source>
        <translation>Last change: %1</translation>
    </message>
    <message id="cloudSync.setUpHint %@ %@">
        <source>“%1” writes this computer’s links and settings into the folder as the sync file; when the folder already holds one, you choose between using it and replacing it. Automatic sync is a separate switch: turn on “%2” afterwards to keep your computers in step.</source>
        <translation>“%1” writes this computer’s links and settings into the folder as the sync file; when the folder already holds one, you choose between using it and replacing it. Automatic sync is a separate switch: turn on “%2” afterwards to keep your computers in step.</translation>
    </message>
    <message id="cloudSync.autoSyncOffHint">
        <source>Off: this computer writes and reads the sync file only when you use the buttons below. Turn it on to keep your computers in step by themselves.</source>
        <translation>Off: this computer writes and reads the sync file only when you use the buttons below. Turn it on to keep your computers in step by themselves.</translation>
    </message>
    <message id="cloudSync.lastModifiedByAt %@ %@">
        <source>Last change: %1, %2</source>
        <translation>Last change: %1, %2</translation>
    </message>
    <message id="cloudSync.resultTitle">
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message id="cloudSync.saveSuccess">
        <source>The sync file was written to the sync folder.</source>
        <translation>The sync file was written to the sync folder.</translation>
    </message>
    <message id="error.cloudSyncSave %@">
        <source>The sync file could not be written: %1</source>
        <translation>The sync file could not be written: %1</translation>
    </message>
    <message id="error.cloudSyncHeld %@">
        <source>Links of the sync file that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could not be kept aside: %1. Nothing was merged or written, so no machine loses them; sync tries again at each check and whenever the file changes.</source>
        <translation>Links of the sync file that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could not be kept aside: %1. Nothing was merged or written, so no machine loses them; sync tries again at each check and whenever the file changes.</translation>
    </message>
    <message id="cloudSync.heldMergeKept">
        <source>The sync file’s links that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could be kept aside at last, so sync went on. They are in files you can import:</source>
        <translation>The sync file’s links that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could be kept aside at last, so sync went on. They are in files you can import:</translation>
    </message>
    <message id="error.cloudSyncLoad %@">
        <source>The sync file could not be loaded: %1</source>
        <translation>The sync file could not be loaded: %1</translation>
    </message>
    <message id="cloudSync.loadSuccess %lld" numerus="yes">
        <source>%n links loaded from the sync file.</source>
        <translation>
            <numerusform>%Ln link loaded from the sync file.</numerusform>
            <numerusform>%Ln links loaded from the sync file.</numerusform>
        </translation>
    </message>
    <message id="cloudSync.loadTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be loaded. Your links are as they were.</source>
        <translation>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be loaded. Your links are as they were.</translation>
    </message>
    <message id="cloudSync.mergeTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be merged. Your links are as they were.</source>
        <translation>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be merged. Your links are as they were.</translation>
    </message>
    <message id="cloudSync.loadConfirmTitle">
        <source>Replace your links with the sync file?</source>
        <translation>Replace your links with the sync file?</translation>
    </message>
    <message id="cloudSync.loadConfirmMessage">
        <source>Every link and setting on this computer is replaced by the contents of the sync file. A backup of the current state is written first.</source>
        <translation>Every link and setting on this computer is replaced by the contents of the sync file. A backup of the current state is written first.</translation>
    </message>
    <message id="cloudSync.loadConfirmAction">
        <source>Load and Replace</source>
        <translation>Load and Replace</translation>
    </message>
    <message id="backup.export">
        <source>Sync Now</source>
        <translation>Sync Now</translation>
    </message>
    <message id="backup.import">
        <source>Load from Sync File…</source>
        <translation>Load from Sync File…</translation>
    </message>
    <message id="backup.merge">
        <source>Merge Sync File…</source>
        <translation>Merge Sync File…</translation>
    </message>
    <message id="backup.exportFile">
        <source>Export…</source>
        <translation>Export…</translation>
    </message>
    <message id="fileDialog.replaceQuestion %@">
        <source>A file named “%1” already exists. Do you want to replace it?</source>
        <translation>A file named “%1” already exists. Do you want to replace it?</translation>
    </message>
    <message id="fileDialog.replaceFolder %@">
        <source>It is in the folder “%1”. Replacing it overwrites what it holds.</source>
        <translation>It is in the folder “%1”. Replacing it overwrites what it holds.</translation>
    </message>
    <message id="fileDialog.replace">
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message id="backup.importFile">
        <source>Import…</source>
        <translation>Import…</translation>
    </message>
    <message id="backup.exportSuccess %@">
        <source>Exported to %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message id="error.export %@">
        <source>The export failed: %1</source>
        <translation>The export failed: %1</translation>
    </message>
    <message id="error.anothersLink %@">
        <source>“%1” is a link that another user put in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link that another user put in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.anothersLinkInAGroupFolder %@">
        <source>“%1” is a link that another user put in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link that another user put in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.anothersLinkInAnothersFolder %@">
        <source>“%1” is a link that another user put in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link that another user put in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.secondNameLink %@">
        <source>“%1” is a link with a second name (a hard link) in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link with a second name (a hard link) in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.secondNameLinkInAGroupFolder %@">
        <source>“%1” is a link with a second name (a hard link) in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link with a second name (a hard link) in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.secondNameLinkInAnothersFolder %@">
        <source>“%1” is a link with a second name (a hard link) in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>“%1” is a link with a second name (a hard link) in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</translation>
    </message>
    <message id="error.anothersFile %@">
        <source>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; choose another name, or ask its owner to move it away.</source>
        <translation>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; choose another name, or ask its owner to move it away.</translation>
    </message>
    <message id="export.tooLarge %@ %@">
        <source>This computer’s links and notes take %1, more than the %2 that marbleTray reads on any computer.</source>
        <translation>This computer’s links and notes take %1, more than the %2 that marbleTray reads on any computer.</translation>
    </message>
    <message id="size.kibibytes %@">
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message id="size.mebibytes %@">
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message id="size.gibibytes %@">
        <source>%1 GiB</source>
        <translation>%1 GiB</translation>
    </message>
    <message id="size.tebibytes %@">
        <source>%1 TiB</source>
        <translation>%1 TiB</translation>
    </message>
    <message id="export.tooLarge.oneNote %@">
        <source>Shorten or remove the largest note, “%1”.</source>
        <translation>Shorten or remove the largest note, “%1”.</translation>
    </message>
    <message id="export.tooLarge.twoNotes %@ %@">
        <source>Shorten or remove the largest notes, “%1” and “%2”.</source>
        <translation>Shorten or remove the largest notes, “%1” and “%2”.</translation>
    </message>
    <message id="export.tooLarge.threeNotes %@ %@ %@">
        <source>Shorten or remove the largest notes: “%1”, “%2” and “%3”.</source>
        <translation>Shorten or remove the largest notes: “%1”, “%2” and “%3”.</translation>
    </message>
    <message id="export.tooLarge.oneReadOnlyNote %@">
        <source>The largest note, “%1”, is too large for the note editor: open it, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>The largest note, “%1”, is too large for the note editor: open it, save its text as a file from there, then delete it with “Delete Note…”.</translation>
    </message>
    <message id="export.tooLarge.twoReadOnlyNotes %@ %@">
        <source>The largest notes, “%1” and “%2”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>The largest notes, “%1” and “%2”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</translation>
    </message>
    <message id="export.tooLarge.threeReadOnlyNotes %@ %@ %@">
        <source>The largest notes, “%1”, “%2” and “%3”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>The largest notes, “%1”, “%2” and “%3”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</translation>
    </message>
    <message id="export.tooLarge.nextNote %@">
        <source>Then shorten or remove the next largest, “%1”.</source>
        <translation>Then shorten or remove the next largest, “%1”.</translation>
    </message>
    <message id="export.tooLarge.nextTwoNotes %@ %@">
        <source>Then shorten or remove the next largest, “%1” and “%2”.</source>
        <translation>Then shorten or remove the next largest, “%1” and “%2”.</translation>
    </message>
    <message id="export.tooLarge.links">
        <source>No note takes much room: remove links you no longer need.</source>
        <translation>No note takes much room: remove links you no longer need.</translation>
    </message>
    <message id="export.refusedTooLarge %@ %@">
        <source>%1 Nothing was exported: no computer could read the file. %2</source>
        <translation>%1 Nothing was exported: no computer could read the file. %2</translation>
    </message>
    <message id="import.duplicatesDetected">
        <source>%1 duplicates detected</source>
        <translation>%1 duplicates detected</translation>
    </message>
    <message id="import.duplicatesRefused.one">
        <source>Merge refused: 1 address below belongs to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</source>
        <translation>Merge refused: 1 address below belongs to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</translation>
    </message>
    <message id="import.duplicatesRefused.many %lld">
        <source>Merge refused: %1 addresses below each belong to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</source>
        <translation>Merge refused: %1 addresses below each belong to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</translation>
    </message>
    <message id="import.duplicatesNextStep">
        <source>To import the file anyway, choose Replace All, which puts its links in place of yours after a backup; or cancel, remove the duplicates here, and import it again to merge it.</source>
        <translation>To import the file anyway, choose Replace All, which puts its links in place of yours after a backup; or cancel, remove the duplicates here, and import it again to merge it.</translation>
    </message>
    <message id="import.howTo">
        <source>How do you want to import?</source>
        <translation>How do you want to import?</translation>
    </message>
    <message id="import.modeDescription">
        <source>Merge adds, each whole, the file’s top-level links and groups that are not here (matched by name and address); it changes nothing inside a group you already have, and takes the file’s settings only where they are newer than this computer’s. Replace All replaces every link and setting with the file’s, after a backup.</source>
        <translation>Merge adds, each whole, the file’s top-level links and groups that are not here (matched by name and address); it changes nothing inside a group you already have, and takes the file’s settings only where they are newer than this computer’s. Replace All replaces every link and setting with the file’s, after a backup.</translation>
    </message>
    <message id="settings.tab.about">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="settings.tab.general">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="settings.tab.sync">
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message id="menulet.iconTitle">
        <source>Tray Icon</source>
        <translation>Tray Icon</translation>
    </message>
    <message id="menulet.iconSubtitle">
        <source>The icon marbleTray shows in the tray</source>
        <translation>The icon marbleTray shows in the tray</translation>
    </message>
    <message id="menulet.iconLink">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="menulet.iconLinkCircle">
        <source>Link in a circle</source>
        <translation>Link in a circle</translation>
    </message>
    <message id="menulet.iconStar">
        <source>Star</source>
        <translation>Star</translation>
    </message>
    <message id="menulet.iconBolt">
        <source>Bolt</source>
        <translation>Bolt</translation>
    </message>
    <message id="menulet.iconBookmark">
        <source>Bookmark</source>
        <translation>Bookmark</translation>
    </message>
    <message id="menulet.iconCommand">
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message id="menulet.iconGlobe">
        <source>Globe</source>
        <translation>Globe</translation>
    </message>
    <message id="menulet.iconSparkle">
        <source>Sparkle</source>
        <translation>Sparkle</translation>
    </message>
    <message id="settings.globalShortcut">
        <source>Global shortcut</source>
        <translation>Global shortcut</translation>
    </message>
    <message id="settings.globalShortcutUnavailable">
        <source>This desktop session does not let programs take a key for the whole session. Bind the command “marbletray --popup” to a key in your desktop’s keyboard settings to open the menu.</source>
        <translation>This desktop session does not let programs take a key for the whole session. Bind the command “marbletray --popup” to a key in your desktop’s keyboard settings to open the menu.</translation>
    </message>
    <message id="settings.globalShortcutTaken %@">
        <source>%1 is held by another program, so it cannot open the menu. Quit that program or record another shortcut; marbleTray tries again each time you open its menu or this window.</source>
        <translation>%1 is held by another program, so it cannot open the menu. Quit that program or record another shortcut; marbleTray tries again each time you open its menu or this window.</translation>
    </message>
    <message id="settings.globalShortcutNoKey %@">
        <source>%1 cannot be used: the keyboard layout has no such key. Record another shortcut.</source>
        <translation>%1 cannot be used: the keyboard layout has no such key. Record another shortcut.</translation>
    </message>
    <message id="settings.globalShortcutFailed %@">
        <source>The display refused %1. marbleTray tries again each time you open its menu or this window.</source>
        <translation>The display refused %1. marbleTray tries again each time you open its menu or this window.</translation>
    </message>
    <message id="settings.launchAtLogin">
        <source>Launch at login</source>
        <translation>Launch at login</translation>
    </message>
    <message id="settings.launchAtLoginEnableFailed">
        <source>marbleTray could not be set to start at login: its autostart entry could not be written.</source>
        <translation>marbleTray could not be set to start at login: its autostart entry could not be written.</translation>
    </message>
    <message id="settings.launchAtLoginDisableFailed">
        <source>marbleTray still starts at login: its autostart entry could not be removed.</source>
        <translation>marbleTray still starts at login: its autostart entry could not be removed.</translation>
    </message>
    <message id="settings.confirmBeforeQuit">
        <source>Ask before quitting</source>
        <translation>Ask before quitting</translation>
    </message>
    <message id="sync.preview.duplicateInstances">
        <source>%1 copies</source>
        <translation>%1 copies</translation>
    </message>
    <message id="sync.removed %lld">
        <source>%1 removed</source>
        <translation>%1 removed</translation>
    </message>
    <message id="sync.result.duplicatesResolved">
        <source>%1 duplicates resolved</source>
        <translation>%1 duplicates resolved</translation>
    </message>
    <message id="timer.customButton">
        <source>Custom…</source>
        <translation>Custom…</translation>
    </message>
    <message id="timer.customMessage">
        <source>Enter a duration</source>
        <translation>Enter a duration</translation>
    </message>
    <message id="timer.customPlaceholder">
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message id="timer.presetsLabel">
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message id="timer.startCustom">
        <source>Start Custom Timer</source>
        <translation>Start Custom Timer</translation>
    </message>
    <message id="timer.subtitle">
        <source>A countdown in the menu</source>
        <translation>A countdown in the menu</translation>
    </message>
    <message id="clipboard.subtitle">
        <source>The last ten copied items in the menu</source>
        <translation>The last ten copied items in the menu</translation>
    </message>
    <message id="network.subtitle">
        <source>Download and upload speed in the menu</source>
        <translation>Download and upload speed in the menu</translation>
    </message>
    <message id="systemInfo.subtitle">
        <source>Processor and memory load in the menu</source>
        <translation>Processor and memory load in the menu</translation>
    </message>
    <message id="widget.displayLabel">
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message id="timer.title">
        <source>Timer</source>
        <translation>Timer</translation>
    </message>
    <message id="timer.unitHours">
        <source>Hours</source>
        <translation>Hours</translation>
    </message>
    <message id="timer.unitMinutes">
        <source>Minutes</source>
        <translation>Minutes</translation>
    </message>
    <message id="widget.timer">
        <source>Timer</source>
        <translation>Timer</translation>
    </message>
    <message id="wifi.defaultDisplay">
        <source>Default Display</source>
        <translation>Default Display</translation>
    </message>
    <message id="wifi.displayAP">
        <source>Access Point Name</source>
        <translation>Access Point Name</translation>
    </message>
    <message id="wifi.displayNetwork">
        <source>Network Name</source>
        <translation>Network Name</translation>
    </message>
    <message id="wifi.namedAPs">
        <source>Named Access Points</source>
        <translation>Named Access Points</translation>
    </message>
    <message id="wifi.subtitle">
        <source>Network and signal in the menu</source>
        <translation>Network and signal in the menu</translation>
    </message>
    <message id="BSSID">
        <source>BSSID</source>
        <translation>BSSID</translation>
    </message>
    <message id="00:00:00:00:00:00">
        <source>00:00:00:00:00:00</source>
        <translation>00:00:00:00:00:00</translation>
    </message>
    <message id="wifi.title">
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message id="brisklaunch.title">
        <source>Brisk launch</source>
        <translation>Brisk launch</translation>
    </message>
    <message id="calendar.title">
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message id="weather.title">
        <source>Weather</source>
        <translation>Weather</translation>
    </message>
    <message id="systemInfo.title">
        <source>System</source>
        <translation>System</translation>
    </message>
    <message id="network.title">
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message id="widget.menuBarOnly">
        <source>Only in the tray menu (not with the hot key)</source>
        <translation>Only in the tray menu (not with the hot key)</translation>
    </message>
    <message id="settings.tab.widgets">
        <source>Widgets</source>
        <translation>Widgets</translation>
    </message>
    <message id="MarbleTray">
        <source>marbleTray</source>
        <translation>marbleTray</translation>
    </message>
    <message id="welcome.subtitle">
        <source>Your links, one click away in the tray</source>
        <translation>Your links, one click away in the tray</translation>
    </message>
    <message id="welcome.featureFolders">
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message id="welcome.featureFoldersDesc">
        <source>Open your favourite folders straight from the tray</source>
        <translation>Open your favourite folders straight from the tray</translation>
    </message>
    <message id="welcome.featureFiles">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="welcome.featureFilesDesc">
        <source>Keep the documents you use every day at hand</source>
        <translation>Keep the documents you use every day at hand</translation>
    </message>
    <message id="welcome.featureWeb">
        <source>Web Links</source>
        <translation>Web Links</translation>
    </message>
    <message id="welcome.featureWebDesc">
        <source>Web pages with their icons, one click away</source>
        <translation>Web pages with their icons, one click away</translation>
    </message>
    <message id="welcome.featureNetwork">
        <source>Network Shares</source>
        <translation>Network Shares</translation>
    </message>
    <message id="welcome.featureNetworkDesc">
        <source>Reach your servers and shared folders</source>
        <translation>Reach your servers and shared folders</translation>
    </message>
    <message id="pro.featureShortcut">
        <source>Global Shortcut</source>
        <translation>Global Shortcut</translation>
    </message>
    <message id="pro.featureShortcutDesc">
        <source>Open the menu from anywhere with a key combination</source>
        <translation>Open the menu from anywhere with a key combination</translation>
    </message>
    <message id="pro.featureSync">
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message id="pro.featureSyncDesc">
        <source>Share links and settings between computers through a synced folder</source>
        <translation>Share links and settings between computers through a synced folder</translation>
    </message>
    <message id="pro.featureMenuletIcon">
        <source>Tray Icon</source>
        <translation>Tray Icon</translation>
    </message>
    <message id="pro.featureMenuletIconDesc">
        <source>Choose the icon that shows in the tray</source>
        <translation>Choose the icon that shows in the tray</translation>
    </message>
    <message id="pro.featureWidgets">
        <source>Widgets</source>
        <translation>Widgets</translation>
    </message>
    <message id="pro.featureWidgetsDesc">
        <source>Weather, system, network, timer, clipboard and calendar in the menu</source>
        <translation>Weather, system, network, timer, clipboard and calendar in the menu</translation>
    </message>
    <message id="tip.button">
        <source>Leave a Tip</source>
        <translation>Leave a Tip</translation>
    </message>
    <message id="tip.subtitle">
        <source>marbleTray is made by one person. A tip helps it grow.</source>
        <translation>marbleTray is made by one person. A tip helps it grow.</translation>
    </message>
    <message id="about.version %@">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="about.copyright">
        <source>© 2026 Fernak</source>
        <translation>© 2026 Fernak</translation>
    </message>
    <message id="settings.close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="brisklaunch.subtitle">
        <source>Five slots for applications and web links, one click away in the menu.</source>
        <translation>Five slots for applications and web links, one click away in the menu.</translation>
    </message>
    <message id="brisklaunch.webHint">
        <source>Click an empty slot to add an application or a web link, drop a desktop entry or a web address on a slot, drag a slot onto another to swap them.</source>
        <translation>Click an empty slot to add an application or a web link, drop a desktop entry or a web address on a slot, drag a slot onto another to swap them.</translation>
    </message>
    <message id="brisklaunch.addWeb">
        <source>Add an application or a web link</source>
        <translation>Add an application or a web link</translation>
    </message>
    <message id="brisklaunch.empty">
        <source>Empty</source>
        <translation>Empty</translation>
    </message>
    <message id="brisklaunch.remove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="brisklaunch.edit">
        <source>Edit the web link</source>
        <translation>Edit the web link</translation>
    </message>
    <message id="brisklaunch.addApp">
        <source>Application…</source>
        <translation>Application…</translation>
    </message>
    <message id="brisklaunch.addWebLink">
        <source>Web link…</source>
        <translation>Web link…</translation>
    </message>
    <message id="brisklaunch.addWeb.title">
        <source>Add a web link</source>
        <translation>Add a web link</translation>
    </message>
    <message id="brisklaunch.editWeb.title">
        <source>Edit the web link</source>
        <translation>Edit the web link</translation>
    </message>
    <message id="brisklaunch.addWeb.namePlaceholder">
        <source>Name (optional)</source>
        <translation>Name (optional)</translation>
    </message>
    <message id="brisklaunch.addWeb.urlPlaceholder">
        <source>Web address (https://…)</source>
        <translation>Web address (https://…)</translation>
    </message>
    <message id="brisklaunch.addWeb.glyphPlaceholder">
        <source>A</source>
        <translation>A</translation>
    </message>
    <message id="brisklaunch.addWeb.glyphHint">
        <source>One character or emoji shown when there is no favicon</source>
        <translation>One character or emoji shown when there is no favicon</translation>
    </message>
    <message id="brisklaunch.addWeb.bypassFavicon">
        <source>Show the glyph instead of the favicon</source>
        <translation>Show the glyph instead of the favicon</translation>
    </message>
    <message id="brisklaunch.addWeb.fromExisting">
        <source>Or pick one of your links</source>
        <translation>Or pick one of your links</translation>
    </message>
    <message id="brisklaunch.addWeb.searchPlaceholder">
        <source>Search your links</source>
        <translation>Search your links</translation>
    </message>
    <message id="brisklaunch.addWeb.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="brisklaunch.addWeb.add">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="brisklaunch.addWeb.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="brisklaunch.addWeb.onlyWeb">
        <source>Only web addresses (http or https) can go in a slot.</source>
        <translation>Only web addresses (http or https) can go in a slot.</translation>
    </message>
    <message id="brisklaunch.addWeb.invalid">
        <source>This is not a web address with a host name.</source>
        <translation>This is not a web address with a host name.</translation>
    </message>
    <message id="brisklaunch.addWeb.slotChanged">
        <source>This slot changed while this sheet was open. Nothing was written; cancel and try again.</source>
        <translation>This slot changed while this sheet was open. Nothing was written; cancel and try again.</translation>
    </message>
    <message id="brisklaunch.appChooser.title">
        <source>Choose an application</source>
        <translation>Choose an application</translation>
    </message>
    <message id="brisklaunch.appChooser.searchPlaceholder">
        <source>Search applications</source>
        <translation>Search applications</translation>
    </message>
    <message id="brisklaunch.appChooser.loading">
        <source>Reading the installed applications…</source>
        <translation>Reading the installed applications…</translation>
    </message>
    <message id="brisklaunch.appChooser.none">
        <source>No application found.</source>
        <translation>No application found.</translation>
    </message>
    <message id="brisklaunch.appChooser.choose">
        <source>Choose</source>
        <translation>Choose</translation>
    </message>
    <message id="tray.missingTitle">
        <source>No tray found</source>
        <translation>No tray found</translation>
    </message>
    <message id="tray.missingMessage">
        <source>marbleTray shows its menu from the desktop’s tray (the notification area), and no tray runs in this session. Add one (on GNOME, the extension “AppIndicator and KStatusNotifierItem Support”), or bind the command “marbletray --popup” to a key in your desktop’s keyboard settings: that key opens the links menu at the pointer. The settings window is open meanwhile, for your links.</source>
        <translation>marbleTray shows its menu from the desktop’s tray (the notification area), and no tray runs in this session. Add one (on GNOME, the extension “AppIndicator and KStatusNotifierItem Support”), or bind the command “marbletray --popup” to a key in your desktop’s keyboard settings: that key opens the links menu at the pointer. The settings window is open meanwhile, for your links.</translation>
    </message>
    <message id="tray.missingShortcutWorks %@">
        <source>Your global shortcut %1 already works: it opens the links menu at the pointer, with or without a tray.</source>
        <translation>Your global shortcut %1 already works: it opens the links menu at the pointer, with or without a tray.</translation>
    </message>
    <message id="tray.missingDontShow">
        <source>Do not tell me again</source>
        <translation>Do not tell me again</translation>
    </message>
    <message id="start.noPrivateFolderTitle">
        <source>marbleTray cannot start</source>
        <translation>marbleTray cannot start</translation>
    </message>
    <message id="start.noPrivateFolderMessage %@">
        <source>There is no private folder for marbleTray’s lock and socket (%1), so it cannot start safely. Set XDG_RUNTIME_DIR to a folder only you can enter, or make sure your cache folder (~/.cache) can be written.</source>
        <translation>There is no private folder for marbleTray’s lock and socket (%1), so it cannot start safely. Set XDG_RUNTIME_DIR to a folder only you can enter, or make sure your cache folder (~/.cache) can be written.</translation>
    </message>
    <message id="start.lockFileMessage %@">
        <source>marbleTray did not start: %1. It needs that lock file to make sure only one copy runs; without it, two copies could write over each other’s settings. Move away what is in its place, then start marbleTray again.</source>
        <translation>marbleTray did not start: %1. It needs that lock file to make sure only one copy runs; without it, two copies could write over each other’s settings. Move away what is in its place, then start marbleTray again.</translation>
    </message>
    <message id="start.relativeNamesTitle">
        <source>marbleTray cannot open these files</source>
        <translation>marbleTray cannot open these files</translation>
    </message>
    <message id="start.relativeNamesMessage">
        <source>These files are named from the folder marbleTray was started in, and that folder cannot be found any more (it was removed, or cannot be read), so they do not say which files to open. Nothing was opened: name each file by its full path.</source>
        <translation>These files are named from the folder marbleTray was started in, and that folder cannot be found any more (it was removed, or cannot be read), so they do not say which files to open. Nothing was opened: name each file by its full path.</translation>
    </message>
    <message id="settings.notice.notSavedTitle">
        <source>Settings are not saved</source>
        <translation>Settings are not saved</translation>
    </message>
    <message id="settings.notice.notSaved %@">
        <source>marbleTray cannot save its settings and links to %1: your changes last only until it quits. Move away what is in that place (it is not a readable file), then start marbleTray again.</source>
        <translation>marbleTray cannot save its settings and links to %1: your changes last only until it quits. Move away what is in that place (it is not a readable file), then start marbleTray again.</translation>
    </message>
    <message id="settings.notice.writeFailed %@ %@">
        <source>marbleTray could not save its settings and links to %1: %2. Your changes are kept while it runs and saved once a write works: it tries again with each change and when it quits.</source>
        <translation>marbleTray could not save its settings and links to %1: %2. Your changes are kept while it runs and saved once a write works: it tries again with each change and when it quits.</translation>
    </message>
    <message id="open.programTitle">
        <source>Run this program?</source>
        <translation>Run this program?</translation>
    </message>
    <message id="open.programMessage %@">
        <source>“%1” is a program: opening it runs it on this computer. Run it only if you trust where it comes from.</source>
        <translation>“%1” is a program: opening it runs it on this computer. Run it only if you trust where it comes from.</translation>
    </message>
    <message id="open.run">
        <source>Run</source>
        <translation>Run</translation>
    </message>
    <message id="links.unreadable.count %lld">
        <source>Some of your saved links could not be read (%1). They are left out of the list; a copy of the saved links is kept.</source>
        <translation>Some of your saved links could not be read (%1). They are left out of the list; a copy of the saved links is kept.</translation>
    </message>
    <message id="links.unreadable.all">
        <source>Your saved links could not be read. The list starts empty; a copy of the saved links is kept.</source>
        <translation>Your saved links could not be read. The list starts empty; a copy of the saved links is kept.</translation>
    </message>
    <message id="links.unreadable.save">
        <source>Save Copy…</source>
        <translation>Save Copy…</translation>
    </message>
    <message id="links.unreadable.dismiss">
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message id="links.unreadable.saveTitle">
        <source>Save the Copy of the Saved Links</source>
        <translation>Save the Copy of the Saved Links</translation>
    </message>
    <message id="links.unreadable.saveFailed %@">
        <source>The copy could not be saved: %1</source>
        <translation>The copy could not be saved: %1</translation>
    </message>
    <message id="cloudSync.versionsKeptAside">
        <source>A version of the sync file arrived while this computer was writing the file, and a newer version took the file’s name before it could have it back: it was kept beside the file under a name of its own. Sync could not read it, so nothing of it was taken in. Look at what it holds, then move it out of the sync folder:</source>
        <translation>A version of the sync file arrived while this computer was writing the file, and a newer version took the file’s name before it could have it back: it was kept beside the file under a name of its own. Sync could not read it, so nothing of it was taken in. Look at what it holds, then move it out of the sync folder:</translation>
    </message>
    <message id="cloudSync.versionKept.tooLarge %@ %@">
        <source>%1 (%2: larger than any computer reads)</source>
        <translation>%1 (%2: larger than any computer reads)</translation>
    </message>
    <message id="cloudSync.versionKept.unreadable %@">
        <source>%1 (not a sync file marbleTray can read: damaged, cut short, or another program’s)</source>
        <translation>%1 (not a sync file marbleTray can read: damaged, cut short, or another program’s)</translation>
    </message>
    <message id="cloudSync.versionKept.newer %@">
        <source>%1 (written by a newer version of marbleTray: update marbleTray on this computer)</source>
        <translation>%1 (written by a newer version of marbleTray: update marbleTray on this computer)</translation>
    </message>
    <message id="cloudSync.oldLeftovers">
        <source>These hidden copies of the sync file have lain in the sync folder for more than a day, and this computer has no note of writing them: a write cut short when a computer (this one or another) lost power left them, or a computer that no longer syncs. Nothing reads them. Unless a computer is writing the sync file right now, you may remove them:</source>
        <translation>These hidden copies of the sync file have lain in the sync folder for more than a day, and this computer has no note of writing them: a write cut short when a computer (this one or another) lost power left them, or a computer that no longer syncs. Nothing reads them. Unless a computer is writing the sync file right now, you may remove them:</translation>
    </message>
    <message id="cloudSync.oldLeftovers.more %lld" numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %Ln more</numerusform>
            <numerusform>and %Ln more</numerusform>
        </translation>
    </message>
    <message id="cloudSync.keptAside">
        <source>Links that your list cannot hold (nested too deep, or inside a link that is not a group) were kept aside, in files you can import:</source>
        <translation>Links that your list cannot hold (nested too deep, or inside a link that is not a group) were kept aside, in files you can import:</translation>
    </message>
    <message id="update.noFeedNote">
        <source>This build has no update feed, so it cannot check for updates.</source>
        <translation>This build has no update feed, so it cannot check for updates.</translation>
    </message>
    <message id="edit.deleteGroup">
        <source>Delete Group</source>
        <translation>Delete Group</translation>
    </message>
    <message id="edit.deleteNote">
        <source>Delete Note</source>
        <translation>Delete Note</translation>
    </message>
    <message id="delete.confirmTitleGroup">
        <source>Delete this group?</source>
        <translation>Delete this group?</translation>
    </message>
    <message id="delete.confirmTitleNote">
        <source>Delete this note?</source>
        <translation>Delete this note?</translation>
    </message>
    <message id="hotKey.notice.title">
        <source>Shortcut not available</source>
        <translation>Shortcut not available</translation>
    </message>
    <message id="hotKey.notice.taken %@">
        <source>%1 is held by another program, so it does not open the marbleTray menu. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</source>
        <translation>%1 is held by another program, so it does not open the marbleTray menu. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</translation>
    </message>
    <message id="hotKey.notice.noKey %@">
        <source>%1 cannot be used: the keyboard layout has no such key. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</source>
        <translation>%1 cannot be used: the keyboard layout has no such key. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</translation>
    </message>
    <message id="open.failedTitle %@">
        <source>“%1” could not be opened</source>
        <translation>“%1” could not be opened</translation>
    </message>
    <message id="open.failedNoApplication">
        <source>No application on this computer is set to open this kind of item. Choose one with “Open With…” in your file manager (or install one), then try again.</source>
        <translation>No application on this computer is set to open this kind of item. Choose one with “Open With…” in your file manager (or install one), then try again.</translation>
    </message>
    <message id="open.failedOther %@">
        <source>The desktop could not open it: %1.</source>
        <translation>The desktop could not open it: %1.</translation>
    </message>
    <message id="open.failedStartTitle %@">
        <source>“%1” could not be started</source>
        <translation>“%1” could not be started</translation>
    </message>
    <message id="open.failedStartOther %@">
        <source>The desktop could not start it: %1.</source>
        <translation>The desktop could not start it: %1.</translation>
    </message>
    <message id="open.failedNoBrowser">
        <source>No application on this computer opens web pages. Install a web browser, or choose one as the default web browser in your desktop’s settings, then try again.</source>
        <translation>No application on this computer opens web pages. Install a web browser, or choose one as the default web browser in your desktop’s settings, then try again.</translation>
    </message>
    <message id="open.failedNoHandler %@">
        <source>No application on this computer opens “%1” addresses. Install one that does, then try again.</source>
        <translation>No application on this computer opens “%1” addresses. Install one that does, then try again.</translation>
    </message>
    <message id="open.failedNeedsTerminal %@">
        <source>“%1” runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</source>
        <translation>“%1” runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</translation>
    </message>
    <message id="open.failedNeedsTerminal">
        <source>Its application runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</source>
        <translation>Its application runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</translation>
    </message>
    <message id="open.failedGone">
        <source>It is not there any more: it may have been moved, renamed or deleted, or be on a disk that is not connected. Find it, point the link at where it is now, then try again.</source>
        <translation>It is not there any more: it may have been moved, renamed or deleted, or be on a disk that is not connected. Find it, point the link at where it is now, then try again.</translation>
    </message>
    <message id="open.failedApplicationGone">
        <source>This application is no longer installed on this computer: its desktop entry is gone. Install it again, or put another application in this slot in the brisk-launch settings.</source>
        <translation>This application is no longer installed on this computer: its desktop entry is gone. Install it again, or put another application in this slot in the brisk-launch settings.</translation>
    </message>
    <message id="open.failedRefused">
        <source>Only web addresses (starting with http:// or https://) are opened from here. Correct the address in the settings, then try again.</source>
        <translation>Only web addresses (starting with http:// or https://) are opened from here. Correct the address in the settings, then try again.</translation>
    </message>
    <message id="open.failedInvalidAddress %@">
        <source>Its address is not one that can be opened (%1). Correct it in the links editor, then try again.</source>
        <translation>Its address is not one that can be opened (%1). Correct it in the links editor, then try again.</translation>
    </message>
    <message id="open.failedNoFileManager">
        <source>No file manager is installed on this computer to open folders. Install one (Files, Dolphin or Thunar, for example), then try again.</source>
        <translation>No file manager is installed on this computer to open folders. Install one (Files, Dolphin or Thunar, for example), then try again.</translation>
    </message>
    <message id="weather.cityFailed">
        <source>The weather for this city could not be loaded. Check the network connection and the city’s name; it is tried again each time you open the menu.</source>
        <translation>The weather for this city could not be loaded. Check the network connection and the city’s name; it is tried again each time you open the menu.</translation>
    </message>
    <message id="weather.menuFailed">
        <source>Weather could not be loaded</source>
        <translation>Weather could not be loaded</translation>
    </message>
</context>
</TS>
