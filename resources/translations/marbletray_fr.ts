<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="color.red">
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message id="color.orange">
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message id="color.yellow">
        <source>Yellow</source>
        <translation>Jaune</translation>
    </message>
    <message id="color.green">
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message id="color.cyan">
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message id="color.blue">
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message id="color.purple">
        <source>Purple</source>
        <translation>Violet</translation>
    </message>
    <message id="color.pink">
        <source>Pink</source>
        <translation>Rose</translation>
    </message>
    <message id="color.gray">
        <source>Gray</source>
        <translation>Gris</translation>
    </message>
    <message id="color.pureRed">
        <source>Pure Red</source>
        <translation>Rouge pur</translation>
    </message>
    <message id="color.pureYellow">
        <source>Pure Yellow</source>
        <translation>Jaune pur</translation>
    </message>
    <message id="color.pureGreen">
        <source>Pure Green</source>
        <translation>Vert pur</translation>
    </message>
    <message id="color.pureCyan">
        <source>Pure Cyan</source>
        <translation>Cyan pur</translation>
    </message>
    <message id="color.pureBlue">
        <source>Pure Blue</source>
        <translation>Bleu pur</translation>
    </message>
    <message id="color.pureMagenta">
        <source>Pure Magenta</source>
        <translation>Magenta pur</translation>
    </message>
    <message id="color.black">
        <source>Black</source>
        <translation>Noir</translation>
    </message>
    <message id="color.white">
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message id="icon.folder">
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message id="icon.star">
        <source>Star</source>
        <translation>Étoile</translation>
    </message>
    <message id="icon.heart">
        <source>Heart</source>
        <translation>Cœur</translation>
    </message>
    <message id="icon.bookmark">
        <source>Bookmark</source>
        <translation>Signet</translation>
    </message>
    <message id="icon.tag">
        <source>Tag</source>
        <translation>Étiquette</translation>
    </message>
    <message id="icon.flag">
        <source>Flag</source>
        <translation>Drapeau</translation>
    </message>
    <message id="icon.bolt">
        <source>Lightning</source>
        <translation>Éclair</translation>
    </message>
    <message id="icon.flame">
        <source>Flame</source>
        <translation>Flamme</translation>
    </message>
    <message id="icon.warning">
        <source>Warning</source>
        <translation>Avertissement</translation>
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
        <translation>Coche</translation>
    </message>
    <message id="icon.xmark">
        <source>Cross</source>
        <translation>Croix</translation>
    </message>
    <message id="icon.lightbulb">
        <source>Light Bulb</source>
        <translation>Ampoule</translation>
    </message>
    <message id="icon.pin">
        <source>Pin</source>
        <translation>Punaise</translation>
    </message>
    <message id="icon.briefcase">
        <source>Briefcase</source>
        <translation>Porte-documents</translation>
    </message>
    <message id="icon.work">
        <source>Work</source>
        <translation>Travail</translation>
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
        <translation>Serveur</translation>
    </message>
    <message id="icon.cloud">
        <source>Cloud</source>
        <translation>Nuage</translation>
    </message>
    <message id="icon.gear">
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message id="icon.wrench">
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message id="icon.document">
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message id="icon.book">
        <source>Book</source>
        <translation>Livre</translation>
    </message>
    <message id="icon.archivebox">
        <source>Archive</source>
        <translation>Archives</translation>
    </message>
    <message id="icon.tray">
        <source>Inbox</source>
        <translation>Corbeille à courrier</translation>
    </message>
    <message id="icon.paperclip">
        <source>Paper Clip</source>
        <translation>Trombone</translation>
    </message>
    <message id="icon.accounting">
        <source>Accounting</source>
        <translation>Comptabilité</translation>
    </message>
    <message id="icon.creditcard">
        <source>Credit Card</source>
        <translation>Carte bancaire</translation>
    </message>
    <message id="icon.chart">
        <source>Chart</source>
        <translation>Graphique</translation>
    </message>
    <message id="icon.at">
        <source>At Sign</source>
        <translation>Arobase</translation>
    </message>
    <message id="icon.envelope">
        <source>Mail</source>
        <translation>Courrier</translation>
    </message>
    <message id="icon.phone">
        <source>Phone</source>
        <translation>Téléphone</translation>
    </message>
    <message id="icon.person">
        <source>Person</source>
        <translation>Personne</translation>
    </message>
    <message id="icon.people">
        <source>People</source>
        <translation>Personnes</translation>
    </message>
    <message id="icon.house">
        <source>House</source>
        <translation>Maison</translation>
    </message>
    <message id="icon.building">
        <source>Building</source>
        <translation>Immeuble</translation>
    </message>
    <message id="icon.map">
        <source>Map</source>
        <translation>Carte</translation>
    </message>
    <message id="icon.paintbrush">
        <source>Paintbrush</source>
        <translation>Pinceau</translation>
    </message>
    <message id="icon.camera">
        <source>Camera</source>
        <translation>Appareil photo</translation>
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
        <translation>Musique</translation>
    </message>
    <message id="icon.mic">
        <source>Microphone</source>
        <translation>Micro</translation>
    </message>
    <message id="icon.game">
        <source>Games</source>
        <translation>Jeux</translation>
    </message>
    <message id="icon.scissors">
        <source>Scissors</source>
        <translation>Ciseaux</translation>
    </message>
    <message id="icon.wineglass">
        <source>Wine Glass</source>
        <translation>Verre à vin</translation>
    </message>
    <message id="icon.cup">
        <source>Cup</source>
        <translation>Tasse</translation>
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
        <translation>Gâteau</translation>
    </message>
    <message id="icon.takeout">
        <source>Takeout</source>
        <translation>Vente à emporter</translation>
    </message>
    <message id="icon.leaf">
        <source>Leaf</source>
        <translation>Feuille</translation>
    </message>
    <message id="icon.carrot">
        <source>Vegetables</source>
        <translation>Légumes</translation>
    </message>
    <message id="icon.diamond">
        <source>Diamond</source>
        <translation>Diamant</translation>
    </message>
    <message id="icon.crown">
        <source>Crown</source>
        <translation>Couronne</translation>
    </message>
    <message id="icon.sparkles">
        <source>Sparkles</source>
        <translation>Étincelles</translation>
    </message>
    <message id="icon.gift">
        <source>Gift</source>
        <translation>Cadeau</translation>
    </message>
    <message id="icon.tshirt">
        <source>Clothes</source>
        <translation>Vêtements</translation>
    </message>
    <message id="icon.handbag">
        <source>Handbag</source>
        <translation>Sac à main</translation>
    </message>
    <message id="icon.bag">
        <source>Shopping Bag</source>
        <translation>Sac de courses</translation>
    </message>
    <message id="icon.eyeglasses">
        <source>Glasses</source>
        <translation>Lunettes</translation>
    </message>
    <message id="icon.airplane">
        <source>Airplane</source>
        <translation>Avion</translation>
    </message>
    <message id="icon.car">
        <source>Car</source>
        <translation>Voiture</translation>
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
        <translation>Musculation</translation>
    </message>
    <message id="icon.soccer">
        <source>Football</source>
        <translation>Football</translation>
    </message>
    <message id="icon.pawprint">
        <source>Pets</source>
        <translation>Animaux</translation>
    </message>
    <message id="icon.cart">
        <source>Shopping Cart</source>
        <translation>Panier</translation>
    </message>
    <message id="icon.stethoscope">
        <source>Health</source>
        <translation>Santé</translation>
    </message>
    <message id="icon.medical">
        <source>Medical</source>
        <translation>Médical</translation>
    </message>
    <message id="icon.graduationcap">
        <source>School</source>
        <translation>École</translation>
    </message>
    <message id="icon.hammer">
        <source>Hammer</source>
        <translation>Marteau</translation>
    </message>
    <message id="icon.calendar">
        <source>Calendar</source>
        <translation>Calendrier</translation>
    </message>
    <message id="icon.clock">
        <source>Clock</source>
        <translation>Horloge</translation>
    </message>
    <message id="icon.lock">
        <source>Lock</source>
        <translation>Cadenas</translation>
    </message>
    <message id="icon.key">
        <source>Key</source>
        <translation>Clé</translation>
    </message>
    <message id="icon.networkDrive">
        <source>Network Drive</source>
        <translation>Lecteur réseau</translation>
    </message>
    <message id="icon.network">
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message id="icon.desktopcomputer">
        <source>Desktop Computer</source>
        <translation>Ordinateur de bureau</translation>
    </message>
    <message id="icon.externaldrive">
        <source>External Drive</source>
        <translation>Disque externe</translation>
    </message>
    <message id="icon.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="icon.plaintext">
        <source>Plain Text</source>
        <translation>Texte brut</translation>
    </message>
    <message id="icon.checklist">
        <source>Checklist</source>
        <translation>Liste de contrôle</translation>
    </message>
    <message id="icon.list">
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message id="edit.brokenLink">
        <source>This link’s file or folder can no longer be found.</source>
        <translation>Le fichier ou le dossier de ce lien est introuvable.</translation>
    </message>
    <message id="repair.message">
        <source>Choose a folder that contains your linked files and folders to restore access to them.</source>
        <translation>Choisissez un dossier qui contient vos fichiers et dossiers liés pour en rétablir l’accès.</translation>
    </message>
    <message id="repair.prompt">
        <source>Grant Access</source>
        <translation>Autoriser l’accès</translation>
    </message>
    <message id="debug.enterMode">
        <source>Enter Debug Mode</source>
        <translation>Activer le mode débogage</translation>
    </message>
    <message id="debug.exitMode">
        <source>Exit Debug Mode</source>
        <translation>Quitter le mode débogage</translation>
    </message>
    <message id="menu.empty">
        <source>Empty</source>
        <translation>Vide</translation>
    </message>
    <message id="menu.noLinks">
        <source>No Links</source>
        <translation>Aucun lien</translation>
    </message>
    <message id="menu.settings">
        <source>Settings…</source>
        <translation>Réglages…</translation>
    </message>
    <message id="menu.quit">
        <source>Quit marbleTray</source>
        <translation>Quitter marbleTray</translation>
    </message>
    <message id="quit.confirmTitle">
        <source>Quit marbleTray?</source>
        <translation>Quitter marbleTray ?</translation>
    </message>
    <message id="quit.confirmMessage">
        <source>Your links will no longer be in the tray until you start marbleTray again.</source>
        <translation>Vos liens ne seront plus dans la zone de notification tant que vous n’aurez pas relancé marbleTray.</translation>
    </message>
    <message id="quit.confirm">
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message id="quit.closeWindow">
        <source>Close Window</source>
        <translation>Fermer la fenêtre</translation>
    </message>
    <message id="repair.alertTitle">
        <source>Some links cannot be reached</source>
        <translation>Certains liens sont inaccessibles</translation>
    </message>
    <message id="repair.alertMessage">
        <source>marbleTray cannot reach some of your files or folders. Choose the folder that holds them to restore access.</source>
        <translation>marbleTray ne peut pas atteindre certains de vos fichiers ou dossiers. Choisissez le dossier qui les contient pour en rétablir l’accès.</translation>
    </message>
    <message id="repair.fix">
        <source>Repair Access…</source>
        <translation>Rétablir l’accès…</translation>
    </message>
    <message id="repair.later">
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message id="update.available.title">
        <source>A new version is available</source>
        <translation>Une nouvelle version est disponible</translation>
    </message>
    <message id="update.available.message %@ %@">
        <source>Version %1 is available. You are using version %2.</source>
        <translation>La version %1 est disponible. Vous utilisez la version %2.</translation>
    </message>
    <message id="update.later">
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message id="update.download">
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message id="update.skip">
        <source>Skip this version</source>
        <translation>Ignorer cette version</translation>
    </message>
    <message id="update.sectionTitle">
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message id="update.currentVersion %@">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="update.autoCheck">
        <source>Check for updates automatically</source>
        <translation>Rechercher les mises à jour automatiquement</translation>
    </message>
    <message id="update.lastCheck %@">
        <source>Last check: %1</source>
        <translation>Dernière vérification : %1</translation>
    </message>
    <message id="update.lastCheckNever">
        <source>Never checked</source>
        <translation>Jamais vérifié</translation>
    </message>
    <message id="update.checkNow">
        <source>Check now</source>
        <translation>Vérifier maintenant</translation>
    </message>
    <message id="update.checking">
        <source>Checking…</source>
        <translation>Vérification…</translation>
    </message>
    <message id="update.upToDate.title">
        <source>You are up to date</source>
        <translation>Vous êtes à jour</translation>
    </message>
    <message id="update.upToDate.message %@">
        <source>marbleTray %1 is the latest version.</source>
        <translation>marbleTray %1 est la dernière version.</translation>
    </message>
    <message id="update.error.title">
        <source>The update check failed</source>
        <translation>La recherche de mises à jour a échoué</translation>
    </message>
    <message id="update.error.noFeed">
        <source>No update feed is configured for this build.</source>
        <translation>Aucune source de mises à jour n’est configurée pour cette version.</translation>
    </message>
    <message id="update.error.feedRefused">
        <source>The update feed address is refused: only https addresses are allowed.</source>
        <translation>L’adresse de la source de mises à jour est refusée : seules les adresses https sont permises.</translation>
    </message>
    <message id="update.error.badServerResponse">
        <source>The server sent an unexpected response.</source>
        <translation>Le serveur a envoyé une réponse inattendue.</translation>
    </message>
    <message id="update.error.invalidFeed %@">
        <source>The update feed could not be read (%1).</source>
        <translation>La source de mises à jour est illisible (%1).</translation>
    </message>
    <message id="update.error.fetchFailed %@">
        <source>The update feed could not be fetched (%1).</source>
        <translation>La source de mises à jour n’a pas pu être récupérée (%1).</translation>
    </message>
    <message id="tip.title">
        <source>Enjoying marbleTray?</source>
        <translation>marbleTray vous plaît ?</translation>
    </message>
    <message id="tip.message">
        <source>You have used marbleTray for a while now. If it helps you, a small tip keeps it going.</source>
        <translation>Vous utilisez marbleTray depuis un moment. S’il vous est utile, un petit pourboire aide à le faire vivre.</translation>
    </message>
    <message id="tip.buy">
        <source>Leave a tip</source>
        <translation>Laisser un pourboire</translation>
    </message>
    <message id="tip.later">
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message id="tip.neverAgain">
        <source>Don’t ask again</source>
        <translation>Ne plus demander</translation>
    </message>
    <message id="edit.deleteLink">
        <source>Delete Link</source>
        <translation>Supprimer le lien</translation>
    </message>
    <message id="edit.color">
        <source>Colour</source>
        <translation>Couleur</translation>
    </message>
    <message id="edit.locate">
        <source>Locate…</source>
        <translation>Localiser…</translation>
    </message>
    <message id="sheet.cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="weather.condition.clear">
        <source>Clear</source>
        <translation>Dégagé</translation>
    </message>
    <message id="weather.condition.mainlyClear">
        <source>Mainly clear</source>
        <translation>Plutôt dégagé</translation>
    </message>
    <message id="weather.condition.partlyCloudy">
        <source>Partly cloudy</source>
        <translation>Partiellement nuageux</translation>
    </message>
    <message id="weather.condition.overcast">
        <source>Overcast</source>
        <translation>Couvert</translation>
    </message>
    <message id="weather.condition.fog">
        <source>Fog</source>
        <translation>Brouillard</translation>
    </message>
    <message id="weather.condition.drizzle">
        <source>Drizzle</source>
        <translation>Bruine</translation>
    </message>
    <message id="weather.condition.freezingDrizzle">
        <source>Freezing drizzle</source>
        <translation>Bruine verglaçante</translation>
    </message>
    <message id="weather.condition.rain">
        <source>Rain</source>
        <translation>Pluie</translation>
    </message>
    <message id="weather.condition.freezingRain">
        <source>Freezing rain</source>
        <translation>Pluie verglaçante</translation>
    </message>
    <message id="weather.condition.snow">
        <source>Snow</source>
        <translation>Neige</translation>
    </message>
    <message id="weather.condition.showers">
        <source>Showers</source>
        <translation>Averses</translation>
    </message>
    <message id="weather.condition.snowShowers">
        <source>Snow showers</source>
        <translation>Averses de neige</translation>
    </message>
    <message id="weather.condition.thunderstorm">
        <source>Thunderstorm</source>
        <translation>Orage</translation>
    </message>
    <message id="weather.condition.cloudy">
        <source>Cloudy</source>
        <translation>Nuageux</translation>
    </message>
    <message id="weather.subtitle">
        <source>Current weather in the menu</source>
        <translation>Météo actuelle dans le menu</translation>
    </message>
    <message id="weather.locationLabel">
        <source>Location</source>
        <translation>Lieu</translation>
    </message>
    <message id="weather.modeAutomatic">
        <source>Current location</source>
        <translation>Position actuelle</translation>
    </message>
    <message id="weather.modeManual">
        <source>City</source>
        <translation>Ville</translation>
    </message>
    <message id="weather.cityPlaceholder">
        <source>City name</source>
        <translation>Nom de la ville</translation>
    </message>
    <message id="weather.locationPending">
        <source>Waiting for the location…</source>
        <translation>En attente de la position…</translation>
    </message>
    <message id="weather.locationUnavailable">
        <source>Your location is unavailable: no location service answered, or it refused.</source>
        <translation>Votre position n’est pas disponible : aucun service de localisation n’a répondu, ou il a refusé.</translation>
    </message>
    <message id="weather.chooseCity">
        <source>Choose a City</source>
        <translation>Choisir une ville</translation>
    </message>
    <message id="weather.unavailable">
        <source>Weather unavailable for now</source>
        <translation>Météo indisponible pour le moment</translation>
    </message>
    <message id="weather.style">
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message id="wifi.channel %lld">
        <source>Channel %1</source>
        <translation>Canal %1</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="timer.cancel">
        <source>Cancel timer</source>
        <translation>Annuler le minuteur</translation>
    </message>
    <message id="timer.doneTitle">
        <source>Time is up</source>
        <translation>Temps écoulé</translation>
    </message>
    <message id="timer.doneMessage %@">
        <source>Your %1 timer has finished.</source>
        <translation>Votre minuteur de %1 est terminé.</translation>
    </message>
    <message id="timer.customTitle">
        <source>Custom timer</source>
        <translation>Minuteur personnalisé</translation>
    </message>
    <message id="timer.customSubtitle">
        <source>Slide to choose the duration</source>
        <translation>Faites glisser pour choisir la durée</translation>
    </message>
    <message id="timer.startButton">
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message id="clipboard.typeRTF">
        <source>Rich text</source>
        <translation>Texte enrichi</translation>
    </message>
    <message id="clipboard.typeImage">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="clipboard.typeFiles %lld">
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message id="clipboard.typeFile">
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message id="clipboard.typeOther">
        <source>Other content</source>
        <translation>Autre contenu</translation>
    </message>
    <message id="calendar.tomorrow">
        <source>Tomorrow</source>
        <translation>Demain</translation>
    </message>
    <message id="calendar.scope.today">
        <source>Today</source>
        <translation>Aujourd'hui</translation>
    </message>
    <message id="calendar.scope.day">
        <source>Next day with events</source>
        <translation>Prochain jour avec événements</translation>
    </message>
    <message id="calendar.scope.all">
        <source>All upcoming</source>
        <translation>Tous à venir</translation>
    </message>
    <message id="calendar.subtitle">
        <source>Upcoming events in the menu</source>
        <translation>Prochains événements dans le menu</translation>
    </message>
    <message id="calendar.maxEvents">
        <source>Events shown</source>
        <translation>Événements affichés</translation>
    </message>
    <message id="calendar.scope">
        <source>Days</source>
        <translation>Jours</translation>
    </message>
    <message id="calendar.consentTitle">
        <source>Read your calendars?</source>
        <translation>Lire vos calendriers ?</translation>
    </message>
    <message id="calendar.consentMessage">
        <source>marbleTray can show your upcoming events. It reads the iCalendar files of your local calendars (Evolution, vdir folders and folders you add) and never changes them.</source>
        <translation>marbleTray peut afficher vos prochains événements. Il lit les fichiers iCalendar de vos calendriers locaux (Evolution, dossiers vdir et dossiers que vous ajoutez) sans jamais les modifier.</translation>
    </message>
    <message id="calendar.consentAllow">
        <source>Allow</source>
        <translation>Autoriser</translation>
    </message>
    <message id="calendar.consentDeny">
        <source>Don't Allow</source>
        <translation>Ne pas autoriser</translation>
    </message>
    <message id="calendar.consentLater">
        <source>Not Now</source>
        <translation>Plus tard</translation>
    </message>
    <message id="calendar.allowAccess">
        <source>Allow Access…</source>
        <translation>Autoriser l’accès…</translation>
    </message>
    <message id="calendar.withdrawAccess">
        <source>Withdraw Access</source>
        <translation>Retirer l’accès</translation>
    </message>
    <message id="calendar.accessGranted">
        <source>marbleTray reads the calendars listed below.</source>
        <translation>marbleTray lit les calendriers ci-dessous.</translation>
    </message>
    <message id="calendar.locations">
        <source>Calendars read</source>
        <translation>Calendriers lus</translation>
    </message>
    <message id="calendar.addFolder">
        <source>Add Folder…</source>
        <translation>Ajouter un dossier…</translation>
    </message>
    <message id="calendar.removeFolder">
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message id="calendar.standardLocation">
        <source>Found in a standard place</source>
        <translation>Trouvé à un emplacement standard</translation>
    </message>
    <message id="calendar.noLocations">
        <source>No calendar found yet</source>
        <translation>Aucun calendrier trouvé pour l’instant</translation>
    </message>
    <message id="calendar.skipped">
        <source>Not read, they take too much time or memory to read:</source>
        <translation>Non lus, leur lecture demande trop de temps ou de mémoire :</translation>
    </message>
    <message id="calendar.readAgain">
        <source>Read Again</source>
        <translation>Relire</translation>
    </message>
    <message id="calendar.chooseFolder">
        <source>Choose a folder of calendar files (.ics)</source>
        <translation>Choisissez un dossier de fichiers de calendrier (.ics)</translation>
    </message>
    <message id="edit.moveUp">
        <source>Move Up</source>
        <translation>Monter</translation>
    </message>
    <message id="edit.moveDown">
        <source>Move Down</source>
        <translation>Descendre</translation>
    </message>
    <message id="edit.outdent">
        <source>Move Out of Group</source>
        <translation>Sortir du groupe</translation>
    </message>
    <message id="edit.indent">
        <source>Move Into Group Above</source>
        <translation>Placer dans le groupe au-dessus</translation>
    </message>
    <message id="edit.moveTo">
        <source>Move To</source>
        <translation>Déplacer vers</translation>
    </message>
    <message id="edit.moveToRoot">
        <source>Top Level</source>
        <translation>Premier niveau</translation>
    </message>
    <message id="edit.icon">
        <source>Icon</source>
        <translation>Icône</translation>
    </message>
    <message id="edit.saveName">
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message id="shortcut.recording">
        <source>Press a shortcut…</source>
        <translation>Tapez un raccourci…</translation>
    </message>
    <message id="shortcut.conflictWarning %@">
        <source>%1 is often used by applications</source>
        <translation>%1 est souvent utilisé par les applications</translation>
    </message>
    <message id="import.fileOpenTitle">
        <source>Open this export file?</source>
        <translation>Ouvrir ce fichier d’export ?</translation>
    </message>
    <message id="import.fileOpenChoice %@ %@">
        <source>What do you want to do with “%1”? %2 Sync lists the changes it would make and asks before applying them.</source>
        <translation>Que voulez-vous faire de « %1 » ? %2 Synchroniser liste les changements qu’il ferait et demande avant de les appliquer.</translation>
    </message>
    <message id="import.replaceAll">
        <source>Replace All</source>
        <translation>Tout remplacer</translation>
    </message>
    <message id="import.merge">
        <source>Merge</source>
        <translation>Fusionner</translation>
    </message>
    <message id="import.sync">
        <source>Sync</source>
        <translation>Synchroniser</translation>
    </message>
    <message id="export.title">
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message id="import.title">
        <source>Import</source>
        <translation>Importer</translation>
    </message>
    <message id="import.imported %lld" numerus="yes">
        <source>%n links imported.</source>
        <translation>
            <numerusform>%Ln lien importé.</numerusform>
            <numerusform>%Ln liens importés.</numerusform>
        </translation>
    </message>
    <message id="import.added %lld" numerus="yes">
        <source>%n links added.</source>
        <translation>
            <numerusform>%Ln lien ajouté.</numerusform>
            <numerusform>%Ln liens ajoutés.</numerusform>
        </translation>
    </message>
    <message id="import.briskLaunchImported %lld" numerus="yes">
        <source>%n brisk-launch slots imported.</source>
        <translation>
            <numerusform>%Ln emplacement de lancement rapide importé.</numerusform>
            <numerusform>%Ln emplacements de lancement rapide importés.</numerusform>
        </translation>
    </message>
    <message id="import.settingsReplaced">
        <source>This computer’s settings were replaced with the file’s.</source>
        <translation>Les réglages de cet ordinateur ont été remplacés par ceux du fichier.</translation>
    </message>
    <message id="import.settingsTaken">
        <source>The file’s settings, newer than this computer’s, were taken.</source>
        <translation>Les réglages du fichier, plus récents que ceux de cet ordinateur, ont été repris.</translation>
    </message>
    <message id="import.settingsKept">
        <source>This computer’s settings were kept: the file’s are not newer.</source>
        <translation>Les réglages de cet ordinateur ont été gardés : ceux du fichier ne sont pas plus récents.</translation>
    </message>
    <message id="import.versionWarning %lld" numerus="yes">
        <source>This file comes from a newer version or holds links that could not be read (%n skipped).</source>
        <translation>
            <numerusform>Ce fichier vient d’une version plus récente ou contient des liens illisibles (%Ln ignoré).</numerusform>
            <numerusform>Ce fichier vient d’une version plus récente ou contient des liens illisibles (%Ln ignorés).</numerusform>
        </translation>
    </message>
    <message id="error.import %@">
        <source>The file could not be imported: %1</source>
        <translation>Le fichier n’a pas pu être importé : %1</translation>
    </message>
    <message id="import.replaceTooLarge %@ %@">
        <source>%1 A replace first keeps a backup of them, and no computer could read a backup that large, so nothing was replaced; the file itself is fine. %2</source>
        <translation>%1 Un remplacement en garde d’abord une sauvegarde, et aucun ordinateur ne pourrait lire une sauvegarde aussi volumineuse : rien n’a donc été remplacé ; le fichier lui-même est en bon état. %2</translation>
    </message>
    <message id="import.fileDamaged">
        <source>The file is incomplete or damaged.</source>
        <translation>Le fichier est incomplet ou endommagé.</translation>
    </message>
    <message id="import.nulInName %@">
        <source>“%1” was not opened: its name holds a NUL character (shown as ␀), which no file name can hold, so it does not say which file to open.</source>
        <translation>« %1 » n’a pas été ouvert : son nom contient un caractère NUL (affiché ␀), qu’aucun nom de fichier ne peut contenir ; il ne dit donc pas quel fichier ouvrir.</translation>
    </message>
    <message id="import.relativeName %@">
        <source>“%1” was not opened: its name is relative to a folder this running marbleTray does not know, so it does not say which file to open. Name the file by its full path.</source>
        <translation>« %1 » n’a pas été ouvert : son nom est relatif à un dossier que ce marbleTray en cours ne connaît pas ; il ne dit donc pas quel fichier ouvrir. Désignez le fichier par son chemin complet.</translation>
    </message>
    <message id="cloudSync.configureChoice.title">
        <source>A Sync File Already Exists</source>
        <translation>Un fichier de synchro existe déjà</translation>
    </message>
    <message id="cloudSync.configureChoice.message">
        <source>The sync folder already holds a sync file. Use it (its links and settings are then imported), or replace it with this computer’s data (merged with it first)?</source>
        <translation>Le dossier de synchro contient déjà un fichier de synchro. L’utiliser (ses liens et réglages sont alors importés), ou le remplacer par les données de cet ordinateur (fusionnées d’abord avec lui) ?</translation>
    </message>
    <message id="cloudSync.configureChoice.useExisting">
        <source>Use Existing File</source>
        <translation>Utiliser le fichier existant</translation>
    </message>
    <message id="cloudSync.configureChoice.createNew">
        <source>Replace with This Computer’s Data</source>
        <translation>Remplacer par les données de cet ordinateur</translation>
    </message>
    <message id="cloudSync.error.folderUnavailable">
        <source>Sync folder not available</source>
        <translation>Dossier de synchro non disponible</translation>
    </message>
    <message id="cloudSync.error.setupUnavailable">
        <source>Sync folder not available. Choose an existing folder you can write to in the sync settings.</source>
        <translation>Dossier de synchro non disponible. Choisissez un dossier existant, accessible en écriture, dans les réglages de synchro.</translation>
    </message>
    <message id="cloudSync.error.fileMissing">
        <source>Sync file path not found</source>
        <translation>Chemin du fichier de synchro introuvable</translation>
    </message>
    <message id="cloudSync.error.fileNotFound">
        <source>Sync file not found in the sync folder</source>
        <translation>Fichier de synchro introuvable dans le dossier de synchro</translation>
    </message>
    <message id="cloudSync.error.repeatedConflict">
        <source>Repeated conflict with another device — try again</source>
        <translation>Conflit répété avec un autre appareil — réessayez</translation>
    </message>
    <message id="cloudSync.error.locked">
        <source>Another program on this computer has been writing the sync file for a while. Try again later.</source>
        <translation>Un autre programme de cet ordinateur écrit le fichier de synchro depuis un moment. Réessayez plus tard.</translation>
    </message>
    <message id="cloudSync.error.fileChanging">
        <source>The sync file changed after you were asked about replacing it, so it may still be arriving. Nothing was replaced; try “Sync Now” again once it has stopped changing.</source>
        <translation>Le fichier de synchro a changé depuis qu’il vous a été proposé de le remplacer : il est peut-être encore en train d’arriver. Rien n’a été remplacé ; réessayez « Synchroniser » quand il ne change plus.</translation>
    </message>
    <message id="cloudSync.error.anothersFile %@">
        <source>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; ask its owner to move it away, or choose another sync folder.</source>
        <translation>« %1 » appartient à un autre utilisateur, et dans ce dossier seul son propriétaire peut le remplacer : rien n’a donc été écrit ; demandez à son propriétaire de le déplacer, ou choisissez un autre dossier de synchro.</translation>
    </message>
    <message id="cloudSync.problem.unreadable">
        <source>The sync file cannot be read: it may be damaged, cut short or still being copied. Automatic sync waits for a file it can read; “Sync now” can replace it with this computer’s links.</source>
        <translation>Le fichier de synchro est illisible : il est peut-être abîmé, tronqué ou encore en cours de copie. La synchro automatique attend un fichier lisible ; « Synchroniser » peut le remplacer par les liens de cet ordinateur.</translation>
    </message>
    <message id="cloudSync.problem.newerFormat">
        <source>The sync file was written by a newer version of marbleTray. Update marbleTray on this computer: until then automatic sync leaves the file alone.</source>
        <translation>Le fichier de synchro a été écrit par une version plus récente de marbleTray. Mettez marbleTray à jour sur cet ordinateur : d’ici là, la synchro automatique ne touche pas au fichier.</translation>
    </message>
    <message id="cloudSync.problem.notRegular">
        <source>Something other than a file is in the sync file’s place (a link, a folder, a FIFO or a device). marbleTray neither reads it nor writes through it: remove it, and sync goes on.</source>
        <translation>Autre chose qu’un fichier occupe la place du fichier de synchro (un lien, un dossier, une FIFO ou un périphérique). marbleTray ne le lit pas et n’écrit pas au travers : supprimez-le, et la synchro reprend.</translation>
    </message>
    <message id="cloudSync.problem.leftOutNotKept %@">
        <source>The sync file holds links that this computer’s tree cannot hold (nested too deep, or inside a link that is not a group), and no copy of them could be kept: %1. Until a copy can be kept, sync neither merges the file nor writes over it, so no machine loses them; it tries again at each check and whenever the file changes.</source>
        <translation>Le fichier de synchro contient des liens que l’arborescence de cet ordinateur ne peut pas contenir (trop imbriqués, ou dans un lien qui n’est pas un groupe), et aucune copie n’a pu en être gardée : %1. Tant qu’une copie ne peut pas être gardée, la synchro ne fusionne pas le fichier et ne l’écrase pas, pour qu’aucune machine ne les perde ; elle réessaie à chaque vérification et à chaque changement du fichier.</translation>
    </message>
    <message id="cloudSync.notice.heldTitle">
        <source>Sync is waiting</source>
        <translation>La synchro attend</translation>
    </message>
    <message id="cloudSync.notice.held">
        <source>Links of the sync file could not be kept aside on this computer, so sync waits rather than lose them. To see why, right-click the tray icon, choose Settings…, then Preferences › Sync.</source>
        <translation>Des liens du fichier de synchro n’ont pas pu être mis de côté sur cet ordinateur : la synchro attend plutôt que de les perdre. Pour savoir pourquoi, cliquez avec le bouton droit sur l’icône, choisissez Réglages…, puis Préférences › Synchro.</translation>
    </message>
    <message id="cloudSync.problem.tooLarge %@ %@">
        <source>%1 So that no computer gets a sync file it cannot read, this computer’s changes are not written to it: they stay here, and sync sends them by itself once your links and notes fit. %2</source>
        <translation>%1 Pour qu’aucun ordinateur ne reçoive un fichier de synchro qu’il ne peut pas lire, les changements de cet ordinateur n’y sont pas écrits : ils restent ici, et la synchro les envoie d’elle-même dès que vos liens et notes tiennent dans cette taille. %2</translation>
    </message>
    <message id="cloudSync.problem.fileTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. Automatic sync leaves it alone; “Sync Now” can replace it with this computer’s links, after keeping a copy of it in marbleTray’s backup folder.</source>
        <translation>Le fichier de synchro occupe %1, plus que les %2 que marbleTray lit : aucun ordinateur ne peut le lire. La synchro automatique n’y touche pas ; « Synchroniser » peut le remplacer par les liens de cet ordinateur, après en avoir gardé une copie dans le dossier des sauvegardes de marbleTray.</translation>
    </message>
    <message id="cloudSync.problem.fileTooLargeToKeep %@ %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so no computer can read it. It is also too large for marbleTray to keep a copy of (more than %3), so marbleTray never replaces it. Move it out of the sync folder yourself, and sync can go on.</source>
        <translation>Le fichier de synchro occupe %1, plus que les %2 que marbleTray lit : aucun ordinateur ne peut le lire. Il est aussi trop volumineux pour que marbleTray en garde une copie (plus de %3), donc marbleTray ne le remplace jamais. Sortez-le vous-même du dossier de synchro, et la synchro pourra reprendre.</translation>
    </message>
    <message id="cloudSync.notice.fileTooLarge %@">
        <source>The sync file is larger than the %1 that marbleTray reads, so sync waits. To replace it with this computer’s links, right-click the tray icon, choose Settings…, then Preferences › Sync and “Sync Now”.</source>
        <translation>Le fichier de synchro dépasse les %1 que marbleTray lit : la synchro attend. Pour le remplacer par les liens de cet ordinateur, cliquez avec le bouton droit sur l’icône, choisissez Réglages…, puis Préférences › Synchro et « Synchroniser ».</translation>
    </message>
    <message id="cloudSync.notice.fileTooLargeToKeep %@">
        <source>The sync file is larger than the %1 that marbleTray reads, so sync waits. It is too large for marbleTray to keep a copy of, so it is never replaced: move it out of the sync folder yourself. To see which folder, right-click the tray icon, choose Settings…, then Preferences › Sync.</source>
        <translation>Le fichier de synchro dépasse les %1 que marbleTray lit : la synchro attend. Il est trop volumineux pour que marbleTray en garde une copie, donc il n’est jamais remplacé : sortez-le vous-même du dossier de synchro. Pour voir de quel dossier il s’agit, cliquez avec le bouton droit sur l’icône, choisissez Réglages…, puis Préférences › Synchro.</translation>
    </message>
    <message id="cloudSync.error.tooLarge %@ %@">
        <source>%1 Nothing was written, so that no computer gets a sync file it cannot read. %2</source>
        <translation>%1 Rien n’a été écrit, pour qu’aucun ordinateur ne reçoive un fichier de synchro qu’il ne peut pas lire. %2</translation>
    </message>
    <message id="cloudSync.lastError %@">
        <source>The last sync did not succeed: %1</source>
        <translation>La dernière synchronisation n’a pas abouti : %1</translation>
    </message>
    <message id="cloudSync.replaceUnusable.title">
        <source>Replace the sync file with this computer’s links?</source>
        <translation>Remplacer le fichier de synchro par les liens de cet ordinateur ?</translation>
    </message>
    <message id="cloudSync.replaceUnusable.message">
        <source>The sync file cannot be read. Replacing it writes this computer’s links and settings in its place, for every machine; what the file holds now is kept as a copy in marbleTray’s backup folder.</source>
        <translation>Le fichier de synchro est illisible. Le remplacer y écrit les liens et réglages de cet ordinateur, pour toutes les machines ; son contenu actuel est conservé en copie dans le dossier de sauvegardes de marbleTray.</translation>
    </message>
    <message id="cloudSync.replaceNewer.message">
        <source>The sync file was written by a newer version of marbleTray. Replacing it writes this computer’s links and settings in the older format, for every machine, and what the newer version wrote is lost to them; a copy of the file is kept in marbleTray’s backup folder. Updating marbleTray on this computer is the better way.</source>
        <translation>Le fichier de synchro a été écrit par une version plus récente de marbleTray. Le remplacer y écrit les liens et réglages de cet ordinateur dans l’ancien format, pour toutes les machines, et ce qu’a écrit la version récente est perdu pour elles ; une copie du fichier est conservée dans le dossier de sauvegardes de marbleTray. Mettre marbleTray à jour sur cet ordinateur est préférable.</translation>
    </message>
    <message id="cloudSync.replaceUnusable.action">
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message id="menu.newLinkShort">
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message id="menu.newNoteShort">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="menu.briskAdd">
        <source>Add a link</source>
        <translation>Ajouter un lien</translation>
    </message>
    <message id="menu.briskNote">
        <source>New note</source>
        <translation>Nouvelle note</translation>
    </message>
    <message id="clipboard.title">
        <source>Clipboard</source>
        <translation>Presse-papiers</translation>
    </message>
    <message id="clipboard.empty">
        <source>Clipboard history is empty</source>
        <translation>L’historique du presse-papiers est vide</translation>
    </message>
    <message id="calendar.accessRequired">
        <source>Calendar access required</source>
        <translation>Accès au calendrier requis</translation>
    </message>
    <message id="wifi.notConnected">
        <source>Not connected</source>
        <translation>Non connecté</translation>
    </message>
    <message id="wifi.noIP">
        <source>No IP address</source>
        <translation>Pas d’adresse IP</translation>
    </message>
    <message id="weather.minMax %@ %@">
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message id="wifi.signalPercent %lld">
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message id="settings.windowName">
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message id="settings.showSettings">
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message id="settings.section.links">
        <source>Links</source>
        <translation>Liens</translation>
    </message>
    <message id="settings.selectHint">
        <source>Select a link, a group or a note to edit it.</source>
        <translation>Sélectionnez un lien, un groupe ou une note pour le modifier.</translation>
    </message>
    <message id="settings.newLink">
        <source>New Link</source>
        <translation>Nouveau lien</translation>
    </message>
    <message id="settings.newGroup">
        <source>New Group</source>
        <translation>Nouveau groupe</translation>
    </message>
    <message id="settings.newNote">
        <source>New Note</source>
        <translation>Nouvelle note</translation>
    </message>
    <message id="sheet.newFolder">
        <source>New Group</source>
        <translation>Nouveau groupe</translation>
    </message>
    <message id="sheet.folderName">
        <source>Group name</source>
        <translation>Nom du groupe</translation>
    </message>
    <message id="sheet.create">
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message id="delete.confirmTitle">
        <source>Delete this link?</source>
        <translation>Supprimer ce lien ?</translation>
    </message>
    <message id="delete.confirmMessage %@">
        <source>The link “%1” will be removed from your links.</source>
        <translation>Le lien « %1 » sera retiré de vos liens.</translation>
    </message>
    <message id="delete.confirmMessageFile %@">
        <source>Only the link “%1” will be removed: the file itself stays where it is.</source>
        <translation>Seul le lien « %1 » sera retiré : le fichier lui-même reste où il est.</translation>
    </message>
    <message id="delete.confirmMessageFolder %@">
        <source>Only the link “%1” will be removed: the folder and its files stay where they are.</source>
        <translation>Seul le lien « %1 » sera retiré : le dossier et ses fichiers restent où ils sont.</translation>
    </message>
    <message id="delete.confirmMessageGroup %@">
        <source>The group “%1” and the links in it will be removed from your links. No file on disk is touched.</source>
        <translation>Le groupe « %1 » et les liens qu’il contient seront retirés de vos liens. Aucun fichier sur le disque n’est touché.</translation>
    </message>
    <message id="delete.confirmMessageNote %@">
        <source>The note “%1” and its text will be deleted.</source>
        <translation>La note « %1 » et son texte seront supprimés.</translation>
    </message>
    <message id="delete.confirm">
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message id="type.file">
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message id="type.folder">
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message id="type.group">
        <source>Group</source>
        <translation>Groupe</translation>
    </message>
    <message id="type.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="type.smb">
        <source>SMB share</source>
        <translation>Partage SMB</translation>
    </message>
    <message id="type.afp">
        <source>AFP share</source>
        <translation>Partage AFP</translation>
    </message>
    <message id="type.ftp">
        <source>FTP server</source>
        <translation>Serveur FTP</translation>
    </message>
    <message id="type.nfs">
        <source>NFS share</source>
        <translation>Partage NFS</translation>
    </message>
    <message id="type.vnc">
        <source>Screen sharing (VNC)</source>
        <translation>Partage d’écran (VNC)</translation>
    </message>
    <message id="type.email">
        <source>Email address</source>
        <translation>Adresse e-mail</translation>
    </message>
    <message id="type.web">
        <source>Web page</source>
        <translation>Page web</translation>
    </message>
    <message id="type.url">
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message id="edit.itemsEmpty">
        <source>No items</source>
        <translation>Aucun élément</translation>
    </message>
    <message id="edit.items %lld" numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%Ln élément</numerusform>
            <numerusform>%Ln éléments</numerusform>
        </translation>
    </message>
    <message id="edit.open">
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message id="edit.copy">
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message id="edit.selectAll">
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message id="edit.revealInFinder">
        <source>Show in Folder</source>
        <translation>Afficher dans le dossier</translation>
    </message>
    <message id="edit.path">
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message id="edit.editURL">
        <source>Edit the address</source>
        <translation>Modifier l’adresse</translation>
    </message>
    <message id="URL">
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message id="edit.created %@">
        <source>Created %1</source>
        <translation>Créé le %1</translation>
    </message>
    <message id="edit.modified %@">
        <source>Modified %1</source>
        <translation>Modifié le %1</translation>
    </message>
    <message id="edit.rowLevel %lld">
        <source>Level %1</source>
        <translation>Niveau %1</translation>
    </message>
    <message id="edit.rowLevelInGroup %lld %@">
        <source>Level %1, in %2</source>
        <translation>Niveau %1, dans %2</translation>
    </message>
    <message id="edit.refreshIcon">
        <source>Refresh Icon</source>
        <translation>Actualiser l’icône</translation>
    </message>
    <message id="edit.removeIcon">
        <source>Remove Icon</source>
        <translation>Retirer l’icône</translation>
    </message>
    <message id="edit.sortAlphabetically">
        <source>Sort by name</source>
        <translation>Trier par nom</translation>
    </message>
    <message id="menu.colored">
        <source>Colour in the menu</source>
        <translation>Couleur dans le menu</translation>
    </message>
    <message id="note.openEditor">
        <source>Open in Window</source>
        <translation>Ouvrir dans une fenêtre</translation>
    </message>
    <message id="wifi.apNameTitle">
        <source>Name this access point</source>
        <translation>Nommer ce point d’accès</translation>
    </message>
    <message id="wifi.apNamePlaceholder">
        <source>Name (e.g. Living room)</source>
        <translation>Nom (p. ex. Salon)</translation>
    </message>
    <message id="sheet.save">
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message id="note.defaultName">
        <source>New note</source>
        <translation>Nouvelle note</translation>
    </message>
    <message id="note.refusedTitle">
        <source>Not added to the note</source>
        <translation>Rien n’a été ajouté à la note</translation>
    </message>
    <message id="note.refusedTooLarge %lld">
        <source>This would make the note larger than the %1 MiB of text that a note holds, so nothing was added: the note is as it was. Keep a text this long in a file and add a link to the file, or split it over several notes.</source>
        <translation>La note dépasserait les %1 Mio de texte qu’une note peut contenir : rien n’a été ajouté, la note est restée telle quelle. Gardez un texte aussi long dans un fichier et ajoutez un lien vers ce fichier, ou répartissez-le sur plusieurs notes.</translation>
    </message>
    <message id="note.refusedLongParagraph %lld">
        <source>This would make a paragraph of the note longer than the %1 KiB that a note holds in one paragraph, so nothing was added: the note is as it was. Break the text into shorter paragraphs, or keep it in a file and add a link to the file.</source>
        <translation>Un paragraphe de la note dépasserait les %1 Kio qu’une note peut contenir en un seul paragraphe : rien n’a été ajouté, la note est restée telle quelle. Coupez le texte en paragraphes plus courts, ou gardez-le dans un fichier et ajoutez un lien vers ce fichier.</translation>
    </message>
    <message id="note.refusedManyParagraphs %lld">
        <source>This would give the note more than the %1 paragraphs that a note holds, so nothing was added: the note is as it was. Join short lines into longer paragraphs, or keep the text in a file and add a link to the file.</source>
        <translation>La note dépasserait les %1 paragraphes qu’une note peut contenir : rien n’a été ajouté, la note est restée telle quelle. Regroupez les lignes courtes en paragraphes plus longs, ou gardez le texte dans un fichier et ajoutez un lien vers ce fichier.</translation>
    </message>
    <message id="note.refusedFormattedUnread">
        <source>This formatted text is too long to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text, or keep it in a file and add a link to the file.</source>
        <translation>Ce texte mis en forme est trop long pour être lu à temps, et il n’était pas accompagné d’une version en texte brut : rien n’a été ajouté, la note est restée telle quelle. Copiez-le de nouveau en texte brut, ou gardez-le dans un fichier et ajoutez un lien vers ce fichier.</translation>
    </message>
    <message id="note.dropRefusedFormattedUnread">
        <source>The note cannot take this formatted text: it is too long to be read in time, and it comes without a plain-text form.</source>
        <translation>La note ne peut pas recevoir ce texte mis en forme : il est trop long pour être lu à temps, et il n’est pas accompagné d’une version en texte brut.</translation>
    </message>
    <message id="note.refusedFormattedTooDeep %lld">
        <source>This formatted text nests its parts more than %1 levels deep, too deep to be read in time, and it came without a plain-text form, so nothing was added: the note is as it was. Copy it again as plain text.</source>
        <translation>Ce texte mis en forme imbrique ses parties sur plus de %1 niveaux, trop profondément pour être lu à temps, et il n’était pas accompagné d’une version en texte brut : rien n’a été ajouté, la note est restée telle quelle. Copiez-le de nouveau en texte brut.</translation>
    </message>
    <message id="note.dropRefusedFormattedTooDeep %lld">
        <source>The note cannot take this formatted text: its parts nest more than %1 levels deep, too deep to be read in time, and it comes without a plain-text form.</source>
        <translation>La note ne peut pas recevoir ce texte mis en forme : ses parties sont imbriquées sur plus de %1 niveaux, trop profondément pour être lu à temps, et il n’est pas accompagné d’une version en texte brut.</translation>
    </message>
    <message id="note.refusedUnavailable">
        <source>The text could not be had from the other program: it did not hand over what it offered, perhaps because it is busy. Nothing was added: the note is as it was. Try again once that program answers.</source>
        <translation>Le texte n’a pas pu être obtenu de l’autre programme : il n’a pas transmis ce qu’il proposait, peut-être parce qu’il est occupé. Rien n’a été ajouté, la note est restée telle quelle. Réessayez quand ce programme répondra.</translation>
    </message>
    <message id="note.dropRefusedUnavailable">
        <source>The note cannot take this: its text could not be had from the other program.</source>
        <translation>La note ne peut pas recevoir ce texte : il n’a pas pu être obtenu de l’autre programme.</translation>
    </message>
    <message id="note.dropRefusedTooLarge %lld">
        <source>The note cannot take this: it would be larger than the %1 MiB of text that a note holds.</source>
        <translation>La note ne peut pas recevoir ce texte : elle dépasserait les %1 Mio de texte qu’une note peut contenir.</translation>
    </message>
    <message id="note.dropRefusedLongParagraph %lld">
        <source>The note cannot take this here: a paragraph would be longer than the %1 KiB that a note holds in one paragraph.</source>
        <translation>La note ne peut pas recevoir ce texte ici : un paragraphe dépasserait les %1 Kio qu’une note peut contenir en un seul paragraphe.</translation>
    </message>
    <message id="note.dropRefusedManyParagraphs %lld">
        <source>The note cannot take this: it would have more than the %1 paragraphs that a note holds.</source>
        <translation>La note ne peut pas accepter ceci : elle dépasserait les %1 paragraphes qu’une note peut contenir.</translation>
    </message>
    <message id="note.large.tooLarge %@ %@">
        <source>This note holds %1 of text, more than the %2 that the note editor takes.</source>
        <translation>Cette note contient %1 de texte, plus que les %2 que l’éditeur de notes accepte.</translation>
    </message>
    <message id="note.large.justTooLarge %@">
        <source>This note holds a little more than the %1 of text that the note editor takes.</source>
        <translation>Cette note contient un peu plus que les %1 de texte que l’éditeur de notes accepte.</translation>
    </message>
    <message id="note.large.longParagraph %@ %@">
        <source>A paragraph of this note holds %1 of text, more than the %2 that the note editor takes in one paragraph.</source>
        <translation>Un paragraphe de cette note contient %1 de texte, plus que les %2 que l’éditeur de notes accepte en un seul paragraphe.</translation>
    </message>
    <message id="note.large.justLongParagraph %@">
        <source>A paragraph of this note holds a little more than the %1 of text that the note editor takes in one paragraph.</source>
        <translation>Un paragraphe de cette note contient un peu plus que les %1 de texte que l’éditeur de notes accepte en un seul paragraphe.</translation>
    </message>
    <message id="note.large.manyParagraphs %lld %lld">
        <source>This note holds %1 paragraphs, more than the %2 that the note editor takes.</source>
        <translation>Cette note contient %1 paragraphes, plus que les %2 que l’éditeur de notes accepte.</translation>
    </message>
    <message id="note.large.richTextTooLarge %@ %@">
        <source>This note’s formatted text takes %1, more than the %2 that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>Le texte mis en forme de cette note occupe %1, plus que les %2 que marbleTray lit : l’éditeur de notes ne peut pas le prendre sans perdre du texte.</translation>
    </message>
    <message id="note.large.richTextJustTooLarge %@">
        <source>This note’s formatted text takes a little more than the %1 that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>Le texte mis en forme de cette note occupe un peu plus que les %1 que marbleTray lit : l’éditeur de notes ne peut pas le prendre sans perdre du texte.</translation>
    </message>
    <message id="note.large.notShownParagraph %@">
        <source>Its longest paragraph, of %1, is too long to be laid out here, so its text is not shown; it is kept whole, as it is.</source>
        <translation>Son plus long paragraphe, de %1, est trop long pour être mis en page ici : son texte n’est pas affiché, mais il est gardé entier, tel quel.</translation>
    </message>
    <message id="note.large.shown">
        <source>It is shown here read-only and kept whole, as it is.</source>
        <translation>Elle est affichée ici en lecture seule et gardée entière, telle quelle.</translation>
    </message>
    <message id="note.large.notShown">
        <source>It is too large to be laid out here, so its text is not shown; it is kept whole, as it is.</source>
        <translation>Elle est trop grande pour être mise en page ici : son texte n’est pas affiché, mais il est gardé entier, tel quel.</translation>
    </message>
    <message id="note.large.advice">
        <source>To shorten it, copy what you need into a new note, or save its text as a file and add a link to that file; then delete this note.</source>
        <translation>Pour la raccourcir, copiez ce qu’il vous faut dans une nouvelle note, ou enregistrez son texte dans un fichier et ajoutez un lien vers ce fichier ; puis supprimez cette note.</translation>
    </message>
    <message id="note.large.adviceNotShown">
        <source>To keep its text, save it as a file and add a link to that file; then delete this note.</source>
        <translation>Pour garder son texte, enregistrez-le dans un fichier et ajoutez un lien vers ce fichier ; puis supprimez cette note.</translation>
    </message>
    <message id="note.large.saveText">
        <source>Save Text As…</source>
        <translation>Enregistrer le texte sous…</translation>
    </message>
    <message id="note.large.delete">
        <source>Delete Note…</source>
        <translation>Supprimer la note…</translation>
    </message>
    <message id="note.large.saveTitle">
        <source>Save the note’s text as a file</source>
        <translation>Enregistrer le texte de la note dans un fichier</translation>
    </message>
    <message id="note.large.richTextUnreadable">
        <source>This note’s formatted text is not in a form that marbleTray reads, so the note editor cannot take it without losing text.</source>
        <translation>Le texte mis en forme de cette note n’est pas dans une forme que marbleTray lit : l’éditeur de notes ne peut pas le prendre sans perdre du texte.</translation>
    </message>
    <message id="note.large.richTextShorter">
        <source>This note’s formatted text holds less text than the plain text stored with it, so the note editor cannot take it without losing text.</source>
        <translation>Le texte mis en forme de cette note contient moins de texte que le texte brut enregistré avec elle : l’éditeur de notes ne peut pas la prendre sans perdre du texte.</translation>
    </message>
    <message id="note.large.richTextLeftOut">
        <source>This note’s formatted text holds parts that marbleTray does not read (pictures, objects, footnotes, comments, headers or footers), so the note editor cannot take it without losing them.</source>
        <translation>Le texte mis en forme de cette note contient des parties que marbleTray ne lit pas (images, objets, notes de bas de page, commentaires, en-têtes ou pieds de page) : l’éditeur de notes ne peut pas le prendre sans les perdre.</translation>
    </message>
    <message id="note.large.plainShown">
        <source>Its plain text is shown here read-only, and the note is kept whole, as it is.</source>
        <translation>Son texte brut est affiché ici en lecture seule, et la note est gardée entière, telle quelle.</translation>
    </message>
    <message id="note.large.richTextShown">
        <source>Its text is shown here read-only without them, and the note is kept whole, as it is.</source>
        <translation>Son texte est affiché ici en lecture seule, sans eux, et la note est gardée entière, telle quelle.</translation>
    </message>
    <message id="note.large.noPlainText">
        <source>It has no plain text to show; the note is kept whole, as it is.</source>
        <translation>Elle n’a pas de texte brut à afficher ; la note est gardée entière, telle quelle.</translation>
    </message>
    <message id="note.large.adviceRichText">
        <source>To keep it, save it as a file (Save Formatted Text As… writes it as it is stored, an RTF document that word processors open) and add a link to that file; then delete this note.</source>
        <translation>Pour la garder, enregistrez-la dans un fichier (« Enregistrer le texte mis en forme sous… » l’écrit telle qu’elle est enregistrée, un document RTF que les traitements de texte ouvrent) et ajoutez un lien vers ce fichier ; supprimez ensuite cette note.</translation>
    </message>
    <message id="note.large.adviceBoth">
        <source>To keep it whole, save both its formatted text with Save Formatted Text As… (as it is stored, an RTF document that word processors open) and its plain text with Save Text As…, and add links to both files; then delete this note.</source>
        <translation>Pour la garder entière, enregistrez à la fois son texte mis en forme avec « Enregistrer le texte mis en forme sous… » (tel qu’il est enregistré, un document RTF que les traitements de texte ouvrent) et son texte brut avec « Enregistrer le texte sous… », puis ajoutez un lien vers chacun de ces fichiers ; supprimez ensuite cette note.</translation>
    </message>
    <message id="note.large.saveRichText">
        <source>Save Formatted Text As…</source>
        <translation>Enregistrer le texte mis en forme sous…</translation>
    </message>
    <message id="note.large.saveRichTextTitle">
        <source>Save the note’s formatted text as an RTF file</source>
        <translation>Enregistrer le texte mis en forme de la note dans un fichier RTF</translation>
    </message>
    <message id="note.large.saved %@">
        <source>The text was saved as %1.</source>
        <translation>Le texte a été enregistré dans %1.</translation>
    </message>
    <message id="note.large.saveFailed %@">
        <source>The text could not be saved: %1</source>
        <translation>Le texte n’a pas pu être enregistré : %1</translation>
    </message>
    <message id="note.resetStyling">
        <source>Reset styling</source>
        <translation>Réinitialiser le style</translation>
    </message>
    <message id="sheet.add">
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message id="edit.linkName">
        <source>Name (optional)</source>
        <translation>Nom (facultatif)</translation>
    </message>
    <message id="briskAdd.dropHint">
        <source>Drop a file, a folder or a link here, or type an address below</source>
        <translation>Déposez ici un fichier, un dossier ou un lien, ou saisissez une adresse ci-dessous</translation>
    </message>
    <message id="briskAdd.urlPlaceholder">
        <source>Address or path</source>
        <translation>Adresse ou chemin</translation>
    </message>
    <message id="briskAdd.paste">
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message id="briskAdd.selectFolder">
        <source>Top level</source>
        <translation>Premier niveau</translation>
    </message>
    <message id="note.conflictCopy %@">
        <source>%1 (conflicting copy)</source>
        <translation>%1 (copie en conflit)</translation>
    </message>
    <message id="note.keptCopy %@">
        <source>%1 (kept)</source>
        <translation>%1 (conservée)</translation>
    </message>
    <message id="note.keptAfterRemoval %@">
        <source>This note was deleted while you were typing. Your text is kept in a new note, “%1”.</source>
        <translation>Cette note a été supprimée pendant que vous écriviez. Votre texte est gardé dans une nouvelle note, « %1 ».</translation>
    </message>
    <message id="sync.preview.title">
        <source>Sync preview</source>
        <translation>Aperçu de la synchronisation</translation>
    </message>
    <message id="sync.result.noChanges">
        <source>No changes</source>
        <translation>Aucun changement</translation>
    </message>
    <message id="sync.preview.noChangesDetail">
        <source>Your links are already up to date.</source>
        <translation>Vos liens sont déjà à jour.</translation>
    </message>
    <message id="sync.preview.apply">
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message id="sync.preview.duplicates">
        <source>Duplicates</source>
        <translation>Doublons</translation>
    </message>
    <message id="sync.preview.duplicatesDetail">
        <source>These links share the same path and kind.</source>
        <translation>Ces liens partagent le même chemin et le même type.</translation>
    </message>
    <message id="sync.preview.duplicateInstances %lld">
        <source>%1 copies</source>
        <translation>%1 exemplaires</translation>
    </message>
    <message id="sync.preview.added">
        <source>Added</source>
        <translation>Ajoutés</translation>
    </message>
    <message id="sync.preview.removed">
        <source>Removed</source>
        <translation>Supprimés</translation>
    </message>
    <message id="sync.preview.updated">
        <source>Updated</source>
        <translation>Mis à jour</translation>
    </message>
    <message id="sync.confirmTitle">
        <source>Sync with this file?</source>
        <translation>Synchroniser avec ce fichier ?</translation>
    </message>
    <message id="sync.apply">
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message id="sync.summary.updates %lld" numerus="yes">
        <source>%n links to update</source>
        <translation>
            <numerusform>%Ln lien à mettre à jour</numerusform>
            <numerusform>%Ln liens à mettre à jour</numerusform>
        </translation>
    </message>
    <message id="sync.summary.adds %lld" numerus="yes">
        <source>%n links to add</source>
        <translation>
            <numerusform>%Ln lien à ajouter</numerusform>
            <numerusform>%Ln liens à ajouter</numerusform>
        </translation>
    </message>
    <message id="sync.summary.removes %lld" numerus="yes">
        <source>%n links to remove</source>
        <translation>
            <numerusform>%Ln lien à supprimer</numerusform>
            <numerusform>%Ln liens à supprimer</numerusform>
        </translation>
    </message>
    <message id="sync.summary.duplicates %lld" numerus="yes">
        <source>%n groups of duplicates to clean up</source>
        <translation>
            <numerusform>%Ln groupe de doublons à nettoyer</numerusform>
            <numerusform>%Ln groupes de doublons à nettoyer</numerusform>
        </translation>
    </message>
    <message id="sync.summary.noChanges">
        <source>No changes to apply.</source>
        <translation>Aucun changement à appliquer.</translation>
    </message>
    <message id="sync.complete">
        <source>Sync complete</source>
        <translation>Synchronisation terminée</translation>
    </message>
    <message id="sync.result.updated %lld" numerus="yes">
        <source>%n links updated</source>
        <translation>
            <numerusform>%Ln lien mis à jour</numerusform>
            <numerusform>%Ln liens mis à jour</numerusform>
        </translation>
    </message>
    <message id="sync.result.added %lld" numerus="yes">
        <source>%n links added</source>
        <translation>
            <numerusform>%Ln lien ajouté</numerusform>
            <numerusform>%Ln liens ajoutés</numerusform>
        </translation>
    </message>
    <message id="sync.result.removed %lld" numerus="yes">
        <source>%n links removed</source>
        <translation>
            <numerusform>%Ln lien supprimé</numerusform>
            <numerusform>%Ln liens supprimés</numerusform>
        </translation>
    </message>
    <message id="sync.result.duplicates %lld" numerus="yes">
        <source>%n duplicates removed</source>
        <translation>
            <numerusform>%Ln doublon supprimé</numerusform>
            <numerusform>%Ln doublons supprimés</numerusform>
        </translation>
    </message>
    <message id="sync.result.skipped %lld" numerus="yes">
        <source>%n links skipped: a name or an address is missing</source>
        <translation>
            <numerusform>%Ln lien ignoré : un nom ou une adresse manque</numerusform>
            <numerusform>%Ln liens ignorés : un nom ou une adresse manque</numerusform>
        </translation>
    </message>
    <message id="sync.details.iconChanged">
        <source>icon changed</source>
        <translation>icône modifiée</translation>
    </message>
    <message id="sync.details.colorChanged">
        <source>color changed</source>
        <translation>couleur modifiée</translation>
    </message>
    <message id="sync.details.pathChanged">
        <source>path changed</source>
        <translation>chemin modifié</translation>
    </message>
    <message id="sync.details.noteChanged">
        <source>note text changed</source>
        <translation>texte de la note modifié</translation>
    </message>
    <message id="(%lld)">
        <source>(%1)</source>
        <translation>(%1)</translation>
    </message>
    <message id="backup.sectionTitle">
        <source>Backup</source>
        <translation>Sauvegarde</translation>
    </message>
    <message id="cloudSync.sectionTitle">
        <source>Sync Folder</source>
        <translation>Dossier de synchro</translation>
    </message>
    <message id="cloudSync.chooseFolderHint">
        <source>Choose a folder that a file-sync tool (Nextcloud, Syncthing, Dropbox…) or a network share keeps in step between your computers.</source>
        <translation>Choisissez un dossier qu’un outil de synchronisation (Nextcloud, Syncthing, Dropbox…) ou un partage réseau garde à jour entre vos ordinateurs.</translation>
    </message>
    <message id="cloudSync.chooseFolder">
        <source>Choose Folder…</source>
        <translation>Choisir un dossier…</translation>
    </message>
    <message id="cloudSync.changeFolder">
        <source>Change…</source>
        <translation>Changer…</translation>
    </message>
    <message id="cloudSync.chooseFolderMessage">
        <source>Choose the sync folder</source>
        <translation>Choisir le dossier de synchro</translation>
    </message>
    <message id="cloudSync.checkingFolder">
        <source>Looking at the sync folder…</source>
        <translation>Examen du dossier de synchro…</translation>
    </message>
    <message id="cloudSync.icloudUnavailable">
        <source>The sync folder cannot be reached or written to.</source>
        <translation>Le dossier de synchro est inaccessible ou protégé en écriture.</translation>
    </message>
    <message id="cloudSync.sectionSubtitle">
        <source>Share your links and settings with your other computers through the sync folder.</source>
        <translation>Partagez vos liens et réglages avec vos autres ordinateurs grâce au dossier de synchro.</translation>
    </message>
    <message id="cloudSync.configure">
        <source>Set Up Sync</source>
        <translation>Configurer la synchro</translation>
    </message>
    <message id="cloudSync.autoSync">
        <source>Sync automatically</source>
        <translation>Synchroniser automatiquement</translation>
    </message>
    <message id="cloudSync.lastModifiedBy %@">
        <source>Last change: %1</source>
        <translation>Dernière modif : %1</translation>
    </message>
    <message id="cloudSync.setUpHint %@ %@">
        <source>“%1” writes this computer’s links and settings into the folder as the sync file; when the folder already holds one, you choose between using it and replacing it. Automatic sync is a separate switch: turn on “%2” afterwards to keep your computers in step.</source>
        <translation>« %1 » écrit les liens et réglages de cet ordinateur dans le dossier, dans le fichier de synchro ; si le dossier en contient déjà un, vous choisissez de l’utiliser ou de le remplacer. La synchro automatique est un réglage à part : activez ensuite « %2 » pour garder vos ordinateurs en phase.</translation>
    </message>
    <message id="cloudSync.autoSyncOffHint">
        <source>Off: this computer writes and reads the sync file only when you use the buttons below. Turn it on to keep your computers in step by themselves.</source>
        <translation>Désactivée : cet ordinateur n’écrit et ne lit le fichier de synchro que par les boutons ci-dessous. Activez-la pour que vos ordinateurs restent en phase d’eux-mêmes.</translation>
    </message>
    <message id="cloudSync.lastModifiedByAt %@ %@">
        <source>Last change: %1, %2</source>
        <translation>Dernière modif : %1, %2</translation>
    </message>
    <message id="cloudSync.resultTitle">
        <source>Sync</source>
        <translation>Synchro</translation>
    </message>
    <message id="cloudSync.saveSuccess">
        <source>The sync file was written to the sync folder.</source>
        <translation>Le fichier de synchro a été écrit dans le dossier de synchro.</translation>
    </message>
    <message id="error.cloudSyncSave %@">
        <source>The sync file could not be written: %1</source>
        <translation>Impossible d’écrire le fichier de synchro : %1</translation>
    </message>
    <message id="error.cloudSyncHeld %@">
        <source>Links of the sync file that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could not be kept aside: %1. Nothing was merged or written, so no machine loses them; sync tries again at each check and whenever the file changes.</source>
        <translation>Des liens du fichier de synchro que la liste de cet ordinateur ne peut pas contenir (trop imbriqués, ou dans un lien qui n’est pas un groupe) n’ont pas pu être mis de côté : %1. Rien n’a été fusionné ni écrit, pour qu’aucune machine ne les perde ; la synchro réessaie à chaque vérification et à chaque changement du fichier.</translation>
    </message>
    <message id="cloudSync.heldMergeKept">
        <source>The sync file’s links that this computer’s list cannot hold (nested too deep, or inside a link that is not a group) could be kept aside at last, so sync went on. They are in files you can import:</source>
        <translation>Les liens du fichier de synchro que la liste de cet ordinateur ne peut pas contenir (trop imbriqués, ou dans un lien qui n’est pas un groupe) ont enfin pu être mis de côté, et la synchro a repris. Ils sont dans des fichiers à importer :</translation>
    </message>
    <message id="error.cloudSyncLoad %@">
        <source>The sync file could not be loaded: %1</source>
        <translation>Impossible de charger le fichier de synchro : %1</translation>
    </message>
    <message id="cloudSync.loadSuccess %lld" numerus="yes">
        <source>%n links loaded from the sync file.</source>
        <translation>
            <numerusform>%Ln lien chargé depuis le fichier de synchro.</numerusform>
            <numerusform>%Ln liens chargés depuis le fichier de synchro.</numerusform>
        </translation>
    </message>
    <message id="cloudSync.loadTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be loaded. Your links are as they were.</source>
        <translation>Le fichier de synchro occupe %1, plus que les %2 que marbleTray lit : il ne peut pas être chargé. Vos liens sont restés tels quels.</translation>
    </message>
    <message id="cloudSync.mergeTooLarge %@ %@">
        <source>The sync file takes %1, more than the %2 that marbleTray reads, so it cannot be merged. Your links are as they were.</source>
        <translation>Le fichier de synchro occupe %1, plus que les %2 que marbleTray lit : il ne peut pas être fusionné. Vos liens sont restés tels quels.</translation>
    </message>
    <message id="cloudSync.loadConfirmTitle">
        <source>Replace your links with the sync file?</source>
        <translation>Remplacer vos liens par le fichier de synchro ?</translation>
    </message>
    <message id="cloudSync.loadConfirmMessage">
        <source>Every link and setting on this computer is replaced by the contents of the sync file. A backup of the current state is written first.</source>
        <translation>Tous les liens et réglages de cet ordinateur seront remplacés par le contenu du fichier de synchro. Une sauvegarde de l’état actuel est écrite d’abord.</translation>
    </message>
    <message id="cloudSync.loadConfirmAction">
        <source>Load and Replace</source>
        <translation>Charger et remplacer</translation>
    </message>
    <message id="backup.export">
        <source>Sync Now</source>
        <translation>Synchroniser</translation>
    </message>
    <message id="backup.import">
        <source>Load from Sync File…</source>
        <translation>Charger le fichier de synchro…</translation>
    </message>
    <message id="backup.merge">
        <source>Merge Sync File…</source>
        <translation>Fusionner le fichier de synchro…</translation>
    </message>
    <message id="backup.exportFile">
        <source>Export…</source>
        <translation>Exporter…</translation>
    </message>
    <message id="fileDialog.replaceQuestion %@">
        <source>A file named “%1” already exists. Do you want to replace it?</source>
        <translation>Un fichier nommé « %1 » existe déjà. Voulez-vous le remplacer ?</translation>
    </message>
    <message id="fileDialog.replaceFolder %@">
        <source>It is in the folder “%1”. Replacing it overwrites what it holds.</source>
        <translation>Il se trouve dans le dossier « %1 ». Le remplacer écrase ce qu’il contient.</translation>
    </message>
    <message id="fileDialog.replace">
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message id="backup.importFile">
        <source>Import…</source>
        <translation>Importer…</translation>
    </message>
    <message id="backup.exportSuccess %@">
        <source>Exported to %1</source>
        <translation>Exporté vers %1</translation>
    </message>
    <message id="error.export %@">
        <source>The export failed: %1</source>
        <translation>L’export a échoué : %1</translation>
    </message>
    <message id="error.anothersLink %@">
        <source>“%1” is a link that another user put in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien qu’un autre utilisateur a placé dans un dossier où tout le monde peut écrire, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.anothersLinkInAGroupFolder %@">
        <source>“%1” is a link that another user put in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien qu’un autre utilisateur a placé dans un dossier où les membres de son groupe peuvent écrire, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.anothersLinkInAnothersFolder %@">
        <source>“%1” is a link that another user put in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien qu’un autre utilisateur a placé dans un dossier qui n’est pas le vôtre, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.secondNameLink %@">
        <source>“%1” is a link with a second name (a hard link) in a folder everyone can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien doté d’un second nom (un lien physique) dans un dossier où tout le monde peut écrire, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.secondNameLinkInAGroupFolder %@">
        <source>“%1” is a link with a second name (a hard link) in a folder its group can write to, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien doté d’un second nom (un lien physique) dans un dossier où les membres de son groupe peuvent écrire, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.secondNameLinkInAnothersFolder %@">
        <source>“%1” is a link with a second name (a hard link) in a folder that is not yours, and marbleTray never writes where such a link leads, so nothing was written; choose another name or folder.</source>
        <translation>« %1 » est un lien doté d’un second nom (un lien physique) dans un dossier qui n’est pas le vôtre, et marbleTray n’écrit jamais là où mène un tel lien : rien n’a donc été écrit ; choisissez un autre nom ou un autre dossier.</translation>
    </message>
    <message id="error.anothersFile %@">
        <source>“%1” belongs to another user, and in this folder only its owner may replace it, so nothing was written; choose another name, or ask its owner to move it away.</source>
        <translation>« %1 » appartient à un autre utilisateur, et dans ce dossier seul son propriétaire peut le remplacer : rien n’a donc été écrit ; choisissez un autre nom, ou demandez à son propriétaire de le déplacer.</translation>
    </message>
    <message id="export.tooLarge %@ %@">
        <source>This computer’s links and notes take %1, more than the %2 that marbleTray reads on any computer.</source>
        <translation>Les liens et notes de cet ordinateur occupent %1, plus que les %2 que marbleTray lit sur tout ordinateur.</translation>
    </message>
    <message id="size.kibibytes %@">
        <source>%1 KiB</source>
        <translation>%1 Kio</translation>
    </message>
    <message id="size.mebibytes %@">
        <source>%1 MiB</source>
        <translation>%1 Mio</translation>
    </message>
    <message id="size.gibibytes %@">
        <source>%1 GiB</source>
        <translation>%1 Gio</translation>
    </message>
    <message id="size.tebibytes %@">
        <source>%1 TiB</source>
        <translation>%1 Tio</translation>
    </message>
    <message id="export.tooLarge.oneNote %@">
        <source>Shorten or remove the largest note, “%1”.</source>
        <translation>Raccourcissez ou supprimez la plus grande note, « %1 ».</translation>
    </message>
    <message id="export.tooLarge.twoNotes %@ %@">
        <source>Shorten or remove the largest notes, “%1” and “%2”.</source>
        <translation>Raccourcissez ou supprimez les plus grandes notes, « %1 » et « %2 ».</translation>
    </message>
    <message id="export.tooLarge.threeNotes %@ %@ %@">
        <source>Shorten or remove the largest notes: “%1”, “%2” and “%3”.</source>
        <translation>Raccourcissez ou supprimez les plus grandes notes : « %1 », « %2 » et « %3 ».</translation>
    </message>
    <message id="export.tooLarge.oneReadOnlyNote %@">
        <source>The largest note, “%1”, is too large for the note editor: open it, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>La plus grande note, « %1 », est trop grande pour l’éditeur de notes : ouvrez-la, enregistrez son texte dans un fichier depuis la note, puis supprimez-la avec « Supprimer la note… ».</translation>
    </message>
    <message id="export.tooLarge.twoReadOnlyNotes %@ %@">
        <source>The largest notes, “%1” and “%2”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>Les plus grandes notes, « %1 » et « %2 », sont trop grandes pour l’éditeur de notes : ouvrez chacune, enregistrez son texte dans un fichier depuis la note, puis supprimez-la avec « Supprimer la note… ».</translation>
    </message>
    <message id="export.tooLarge.threeReadOnlyNotes %@ %@ %@">
        <source>The largest notes, “%1”, “%2” and “%3”, are too large for the note editor: open each, save its text as a file from there, then delete it with “Delete Note…”.</source>
        <translation>Les plus grandes notes, « %1 », « %2 » et « %3 », sont trop grandes pour l’éditeur de notes : ouvrez chacune, enregistrez son texte dans un fichier depuis la note, puis supprimez-la avec « Supprimer la note… ».</translation>
    </message>
    <message id="export.tooLarge.nextNote %@">
        <source>Then shorten or remove the next largest, “%1”.</source>
        <translation>Raccourcissez ou supprimez ensuite la suivante en taille, « %1 ».</translation>
    </message>
    <message id="export.tooLarge.nextTwoNotes %@ %@">
        <source>Then shorten or remove the next largest, “%1” and “%2”.</source>
        <translation>Raccourcissez ou supprimez ensuite les suivantes en taille, « %1 » et « %2 ».</translation>
    </message>
    <message id="export.tooLarge.links">
        <source>No note takes much room: remove links you no longer need.</source>
        <translation>Aucune note n’occupe beaucoup de place : supprimez les liens dont vous n’avez plus besoin.</translation>
    </message>
    <message id="export.refusedTooLarge %@ %@">
        <source>%1 Nothing was exported: no computer could read the file. %2</source>
        <translation>%1 Rien n’a été exporté : aucun ordinateur ne pourrait lire le fichier. %2</translation>
    </message>
    <message id="import.duplicatesDetected">
        <source>%1 duplicates detected</source>
        <translation>%1 doublons détectés</translation>
    </message>
    <message id="import.duplicatesRefused.one">
        <source>Merge refused: 1 address below belongs to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</source>
        <translation>Fusion refusée : 1 adresse ci-dessous est celle de plusieurs liens d’identités différentes, dont au moins un vient du fichier (le même lien ajouté sur deux ordinateurs, par exemple).</translation>
    </message>
    <message id="import.duplicatesRefused.many %lld">
        <source>Merge refused: %1 addresses below each belong to two or more links with different identities, at least one of them from the file (the same link added on two computers, say).</source>
        <translation>Fusion refusée : %1 adresses ci-dessous sont chacune celle de plusieurs liens d’identités différentes, dont au moins un vient du fichier (le même lien ajouté sur deux ordinateurs, par exemple).</translation>
    </message>
    <message id="import.duplicatesNextStep">
        <source>To import the file anyway, choose Replace All, which puts its links in place of yours after a backup; or cancel, remove the duplicates here, and import it again to merge it.</source>
        <translation>Pour importer le fichier malgré tout, choisissez Tout remplacer, qui met ses liens à la place des vôtres après une sauvegarde ; ou annulez, supprimez ici les doublons, puis importez-le à nouveau pour le fusionner.</translation>
    </message>
    <message id="import.howTo">
        <source>How do you want to import?</source>
        <translation>Comment voulez-vous importer ?</translation>
    </message>
    <message id="import.modeDescription">
        <source>Merge adds, each whole, the file’s top-level links and groups that are not here (matched by name and address); it changes nothing inside a group you already have, and takes the file’s settings only where they are newer than this computer’s. Replace All replaces every link and setting with the file’s, after a backup.</source>
        <translation>Fusionner ajoute, chacun en entier, les liens et groupes de premier niveau du fichier qui ne sont pas ici (comparés par nom et adresse) ; il ne change rien dans un groupe que vous avez déjà, et ne reprend les réglages du fichier que s’ils sont plus récents que ceux de cet ordinateur. Tout remplacer remplace tous les liens et réglages par ceux du fichier, après une sauvegarde.</translation>
    </message>
    <message id="settings.tab.about">
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message id="settings.tab.general">
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message id="settings.tab.sync">
        <source>Sync</source>
        <translation>Synchro</translation>
    </message>
    <message id="menulet.iconTitle">
        <source>Tray Icon</source>
        <translation>Icône de la barre</translation>
    </message>
    <message id="menulet.iconSubtitle">
        <source>The icon marbleTray shows in the tray</source>
        <translation>L’icône que marbleTray affiche dans la barre</translation>
    </message>
    <message id="menulet.iconLink">
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message id="menulet.iconLinkCircle">
        <source>Link in a circle</source>
        <translation>Lien dans un cercle</translation>
    </message>
    <message id="menulet.iconStar">
        <source>Star</source>
        <translation>Étoile</translation>
    </message>
    <message id="menulet.iconBolt">
        <source>Bolt</source>
        <translation>Éclair</translation>
    </message>
    <message id="menulet.iconBookmark">
        <source>Bookmark</source>
        <translation>Signet</translation>
    </message>
    <message id="menulet.iconCommand">
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
    <message id="menulet.iconGlobe">
        <source>Globe</source>
        <translation>Globe</translation>
    </message>
    <message id="menulet.iconSparkle">
        <source>Sparkle</source>
        <translation>Étincelle</translation>
    </message>
    <message id="settings.globalShortcut">
        <source>Global shortcut</source>
        <translation>Raccourci global</translation>
    </message>
    <message id="settings.globalShortcutUnavailable">
        <source>This desktop session does not let programs take a key for the whole session. Bind the command “marbletray --popup” to a key in your desktop’s keyboard settings to open the menu.</source>
        <translation>Cette session ne permet pas aux programmes de réserver une touche pour toute la session. Associez la commande « marbletray --popup » à une touche dans les réglages du clavier de votre bureau pour ouvrir le menu.</translation>
    </message>
    <message id="settings.globalShortcutTaken %@">
        <source>%1 is held by another program, so it cannot open the menu. Quit that program or record another shortcut; marbleTray tries again each time you open its menu or this window.</source>
        <translation>%1 est pris par un autre programme et ne peut donc pas ouvrir le menu. Quittez ce programme ou enregistrez un autre raccourci ; marbleTray réessaie chaque fois que vous ouvrez son menu ou cette fenêtre.</translation>
    </message>
    <message id="settings.globalShortcutNoKey %@">
        <source>%1 cannot be used: the keyboard layout has no such key. Record another shortcut.</source>
        <translation>%1 ne peut pas servir : la disposition du clavier n’a pas cette touche. Enregistrez un autre raccourci.</translation>
    </message>
    <message id="settings.globalShortcutFailed %@">
        <source>The display refused %1. marbleTray tries again each time you open its menu or this window.</source>
        <translation>L’affichage a refusé %1. marbleTray réessaie chaque fois que vous ouvrez son menu ou cette fenêtre.</translation>
    </message>
    <message id="settings.launchAtLogin">
        <source>Launch at login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message id="settings.launchAtLoginEnableFailed">
        <source>marbleTray could not be set to start at login: its autostart entry could not be written.</source>
        <translation>marbleTray n’a pas pu être réglé pour démarrer à l’ouverture de session : son entrée de démarrage automatique n’a pas pu être écrite.</translation>
    </message>
    <message id="settings.launchAtLoginDisableFailed">
        <source>marbleTray still starts at login: its autostart entry could not be removed.</source>
        <translation>marbleTray démarre toujours à l’ouverture de session : son entrée de démarrage automatique n’a pas pu être supprimée.</translation>
    </message>
    <message id="settings.confirmBeforeQuit">
        <source>Ask before quitting</source>
        <translation>Demander avant de quitter</translation>
    </message>
    <message id="sync.preview.duplicateInstances">
        <source>%1 copies</source>
        <translation>%1 exemplaires</translation>
    </message>
    <message id="sync.removed %lld">
        <source>%1 removed</source>
        <translation>%1 supprimé(s)</translation>
    </message>
    <message id="sync.result.duplicatesResolved">
        <source>%1 duplicates resolved</source>
        <translation>%1 doublons résolus</translation>
    </message>
    <message id="timer.customButton">
        <source>Custom…</source>
        <translation>Personnalisé…</translation>
    </message>
    <message id="timer.customMessage">
        <source>Enter a duration</source>
        <translation>Saisissez une durée</translation>
    </message>
    <message id="timer.customPlaceholder">
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message id="timer.presetsLabel">
        <source>Presets</source>
        <translation>Préréglages</translation>
    </message>
    <message id="timer.startCustom">
        <source>Start Custom Timer</source>
        <translation>Démarrer un minuteur personnalisé</translation>
    </message>
    <message id="timer.subtitle">
        <source>A countdown in the menu</source>
        <translation>Un compte à rebours dans le menu</translation>
    </message>
    <message id="clipboard.subtitle">
        <source>The last ten copied items in the menu</source>
        <translation>Les dix derniers éléments copiés dans le menu</translation>
    </message>
    <message id="network.subtitle">
        <source>Download and upload speed in the menu</source>
        <translation>Débit descendant et montant dans le menu</translation>
    </message>
    <message id="systemInfo.subtitle">
        <source>Processor and memory load in the menu</source>
        <translation>Charge du processeur et de la mémoire dans le menu</translation>
    </message>
    <message id="widget.displayLabel">
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message id="timer.title">
        <source>Timer</source>
        <translation>Minuteur</translation>
    </message>
    <message id="timer.unitHours">
        <source>Hours</source>
        <translation>Heures</translation>
    </message>
    <message id="timer.unitMinutes">
        <source>Minutes</source>
        <translation>Minutes</translation>
    </message>
    <message id="widget.timer">
        <source>Timer</source>
        <translation>Minuteur</translation>
    </message>
    <message id="wifi.defaultDisplay">
        <source>Default Display</source>
        <translation>Affichage par défaut</translation>
    </message>
    <message id="wifi.displayAP">
        <source>Access Point Name</source>
        <translation>Nom du point d'accès</translation>
    </message>
    <message id="wifi.displayNetwork">
        <source>Network Name</source>
        <translation>Nom du réseau</translation>
    </message>
    <message id="wifi.namedAPs">
        <source>Named Access Points</source>
        <translation>Points d'accès nommés</translation>
    </message>
    <message id="wifi.subtitle">
        <source>Network and signal in the menu</source>
        <translation>Réseau et signal dans le menu</translation>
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
        <translation>Lancement rapide</translation>
    </message>
    <message id="calendar.title">
        <source>Calendar</source>
        <translation>Calendrier</translation>
    </message>
    <message id="weather.title">
        <source>Weather</source>
        <translation>Météo</translation>
    </message>
    <message id="systemInfo.title">
        <source>System</source>
        <translation>Système</translation>
    </message>
    <message id="network.title">
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message id="widget.menuBarOnly">
        <source>Only in the tray menu (not with the hot key)</source>
        <translation>Seulement dans le menu de la zone de notification (pas avec le raccourci)</translation>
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
        <translation>Vos liens, à un clic dans la zone de notification</translation>
    </message>
    <message id="welcome.featureFolders">
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message id="welcome.featureFoldersDesc">
        <source>Open your favourite folders straight from the tray</source>
        <translation>Ouvrez vos dossiers favoris directement depuis la zone de notification</translation>
    </message>
    <message id="welcome.featureFiles">
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message id="welcome.featureFilesDesc">
        <source>Keep the documents you use every day at hand</source>
        <translation>Gardez sous la main les documents de tous les jours</translation>
    </message>
    <message id="welcome.featureWeb">
        <source>Web Links</source>
        <translation>Liens web</translation>
    </message>
    <message id="welcome.featureWebDesc">
        <source>Web pages with their icons, one click away</source>
        <translation>Des pages web avec leurs icônes, à un clic</translation>
    </message>
    <message id="welcome.featureNetwork">
        <source>Network Shares</source>
        <translation>Partages réseau</translation>
    </message>
    <message id="welcome.featureNetworkDesc">
        <source>Reach your servers and shared folders</source>
        <translation>Accédez à vos serveurs et dossiers partagés</translation>
    </message>
    <message id="pro.featureShortcut">
        <source>Global Shortcut</source>
        <translation>Raccourci global</translation>
    </message>
    <message id="pro.featureShortcutDesc">
        <source>Open the menu from anywhere with a key combination</source>
        <translation>Ouvrez le menu de partout avec une combinaison de touches</translation>
    </message>
    <message id="pro.featureSync">
        <source>Sync</source>
        <translation>Synchronisation</translation>
    </message>
    <message id="pro.featureSyncDesc">
        <source>Share links and settings between computers through a synced folder</source>
        <translation>Partagez liens et réglages entre ordinateurs via un dossier synchronisé</translation>
    </message>
    <message id="pro.featureMenuletIcon">
        <source>Tray Icon</source>
        <translation>Icône de la zone de notification</translation>
    </message>
    <message id="pro.featureMenuletIconDesc">
        <source>Choose the icon that shows in the tray</source>
        <translation>Choisissez l'icône affichée dans la zone de notification</translation>
    </message>
    <message id="pro.featureWidgets">
        <source>Widgets</source>
        <translation>Widgets</translation>
    </message>
    <message id="pro.featureWidgetsDesc">
        <source>Weather, system, network, timer, clipboard and calendar in the menu</source>
        <translation>Météo, système, réseau, minuteur, presse-papiers et calendrier dans le menu</translation>
    </message>
    <message id="tip.button">
        <source>Leave a Tip</source>
        <translation>Laisser un pourboire</translation>
    </message>
    <message id="tip.subtitle">
        <source>marbleTray is made by one person. A tip helps it grow.</source>
        <translation>marbleTray est l'œuvre d'une seule personne. Un pourboire l'aide à grandir.</translation>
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
        <translation>Fermer</translation>
    </message>
    <message id="brisklaunch.subtitle">
        <source>Five slots for applications and web links, one click away in the menu.</source>
        <translation>Cinq emplacements pour des applications et des liens web, à un clic dans le menu.</translation>
    </message>
    <message id="brisklaunch.webHint">
        <source>Click an empty slot to add an application or a web link, drop a desktop entry or a web address on a slot, drag a slot onto another to swap them.</source>
        <translation>Cliquez sur un emplacement vide pour ajouter une application ou un lien web, déposez une entrée de bureau ou une adresse web sur un emplacement, faites glisser un emplacement sur un autre pour les échanger.</translation>
    </message>
    <message id="brisklaunch.addWeb">
        <source>Add an application or a web link</source>
        <translation>Ajouter une application ou un lien web</translation>
    </message>
    <message id="brisklaunch.empty">
        <source>Empty</source>
        <translation>Vide</translation>
    </message>
    <message id="brisklaunch.remove">
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message id="brisklaunch.edit">
        <source>Edit the web link</source>
        <translation>Modifier le lien web</translation>
    </message>
    <message id="brisklaunch.addApp">
        <source>Application…</source>
        <translation>Application…</translation>
    </message>
    <message id="brisklaunch.addWebLink">
        <source>Web link…</source>
        <translation>Lien web…</translation>
    </message>
    <message id="brisklaunch.addWeb.title">
        <source>Add a web link</source>
        <translation>Ajouter un lien web</translation>
    </message>
    <message id="brisklaunch.editWeb.title">
        <source>Edit the web link</source>
        <translation>Modifier le lien web</translation>
    </message>
    <message id="brisklaunch.addWeb.namePlaceholder">
        <source>Name (optional)</source>
        <translation>Nom (facultatif)</translation>
    </message>
    <message id="brisklaunch.addWeb.urlPlaceholder">
        <source>Web address (https://…)</source>
        <translation>Adresse web (https://…)</translation>
    </message>
    <message id="brisklaunch.addWeb.glyphPlaceholder">
        <source>A</source>
        <translation>A</translation>
    </message>
    <message id="brisklaunch.addWeb.glyphHint">
        <source>One character or emoji shown when there is no favicon</source>
        <translation>Un caractère ou un emoji affiché faute de favicon</translation>
    </message>
    <message id="brisklaunch.addWeb.bypassFavicon">
        <source>Show the glyph instead of the favicon</source>
        <translation>Afficher le glyphe au lieu du favicon</translation>
    </message>
    <message id="brisklaunch.addWeb.fromExisting">
        <source>Or pick one of your links</source>
        <translation>Ou choisissez l'un de vos liens</translation>
    </message>
    <message id="brisklaunch.addWeb.searchPlaceholder">
        <source>Search your links</source>
        <translation>Rechercher dans vos liens</translation>
    </message>
    <message id="brisklaunch.addWeb.cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="brisklaunch.addWeb.add">
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message id="brisklaunch.addWeb.save">
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message id="brisklaunch.addWeb.onlyWeb">
        <source>Only web addresses (http or https) can go in a slot.</source>
        <translation>Seules les adresses web (http ou https) peuvent aller dans un emplacement.</translation>
    </message>
    <message id="brisklaunch.addWeb.invalid">
        <source>This is not a web address with a host name.</source>
        <translation>Ce n'est pas une adresse web avec un nom d'hôte.</translation>
    </message>
    <message id="brisklaunch.addWeb.slotChanged">
        <source>This slot changed while this sheet was open. Nothing was written; cancel and try again.</source>
        <translation>Cet emplacement a changé pendant que cette fenêtre était ouverte. Rien n'a été enregistré ; annulez et recommencez.</translation>
    </message>
    <message id="brisklaunch.appChooser.title">
        <source>Choose an application</source>
        <translation>Choisir une application</translation>
    </message>
    <message id="brisklaunch.appChooser.searchPlaceholder">
        <source>Search applications</source>
        <translation>Rechercher une application</translation>
    </message>
    <message id="brisklaunch.appChooser.loading">
        <source>Reading the installed applications…</source>
        <translation>Lecture des applications installées…</translation>
    </message>
    <message id="brisklaunch.appChooser.none">
        <source>No application found.</source>
        <translation>Aucune application trouvée.</translation>
    </message>
    <message id="brisklaunch.appChooser.choose">
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
    <message id="tray.missingTitle">
        <source>No tray found</source>
        <translation>Aucune zone de notification</translation>
    </message>
    <message id="tray.missingMessage">
        <source>marbleTray shows its menu from the desktop’s tray (the notification area), and no tray runs in this session. Add one (on GNOME, the extension “AppIndicator and KStatusNotifierItem Support”), or bind the command “marbletray --popup” to a key in your desktop’s keyboard settings: that key opens the links menu at the pointer. The settings window is open meanwhile, for your links.</source>
        <translation>marbleTray présente son menu depuis la zone de notification du bureau, et aucune ne fonctionne dans cette session. Ajoutez-en une (sous GNOME, l’extension « AppIndicator and KStatusNotifierItem Support »), ou associez la commande « marbletray --popup » à une touche dans les réglages du clavier de votre bureau : cette touche ouvre le menu des liens sous le pointeur. La fenêtre des réglages est ouverte en attendant, pour vos liens.</translation>
    </message>
    <message id="tray.missingShortcutWorks %@">
        <source>Your global shortcut %1 already works: it opens the links menu at the pointer, with or without a tray.</source>
        <translation>Votre raccourci global %1 fonctionne déjà : il ouvre le menu des liens sous le pointeur, avec ou sans zone de notification.</translation>
    </message>
    <message id="tray.missingDontShow">
        <source>Do not tell me again</source>
        <translation>Ne plus me le dire</translation>
    </message>
    <message id="start.noPrivateFolderTitle">
        <source>marbleTray cannot start</source>
        <translation>marbleTray ne peut pas démarrer</translation>
    </message>
    <message id="start.noPrivateFolderMessage %@">
        <source>There is no private folder for marbleTray’s lock and socket (%1), so it cannot start safely. Set XDG_RUNTIME_DIR to a folder only you can enter, or make sure your cache folder (~/.cache) can be written.</source>
        <translation>Aucun dossier privé n’est disponible pour le verrou et le socket de marbleTray (%1) ; il ne peut pas démarrer en sécurité. Définissez XDG_RUNTIME_DIR vers un dossier où vous seul pouvez entrer, ou vérifiez que votre dossier de cache (~/.cache) est accessible en écriture.</translation>
    </message>
    <message id="start.lockFileMessage %@">
        <source>marbleTray did not start: %1. It needs that lock file to make sure only one copy runs; without it, two copies could write over each other’s settings. Move away what is in its place, then start marbleTray again.</source>
        <translation>marbleTray n’a pas démarré : %1. Il a besoin de ce fichier de verrou pour s’assurer qu’un seul exemplaire tourne ; sans lui, deux exemplaires pourraient écrire chacun par-dessus les réglages de l’autre. Déplacez ce qui occupe son emplacement, puis relancez marbleTray.</translation>
    </message>
    <message id="start.relativeNamesTitle">
        <source>marbleTray cannot open these files</source>
        <translation>marbleTray ne peut pas ouvrir ces fichiers</translation>
    </message>
    <message id="start.relativeNamesMessage">
        <source>These files are named from the folder marbleTray was started in, and that folder cannot be found any more (it was removed, or cannot be read), so they do not say which files to open. Nothing was opened: name each file by its full path.</source>
        <translation>Ces fichiers sont nommés à partir du dossier dans lequel marbleTray a été lancé, et ce dossier est introuvable (il a été supprimé, ou ne peut pas être lu) : ils ne disent donc pas quels fichiers ouvrir. Rien n’a été ouvert : désignez chaque fichier par son chemin complet.</translation>
    </message>
    <message id="settings.notice.notSavedTitle">
        <source>Settings are not saved</source>
        <translation>Réglages non enregistrés</translation>
    </message>
    <message id="settings.notice.notSaved %@">
        <source>marbleTray cannot save its settings and links to %1: your changes last only until it quits. Move away what is in that place (it is not a readable file), then start marbleTray again.</source>
        <translation>marbleTray ne peut pas enregistrer ses réglages et ses liens dans %1 : vos changements ne durent que jusqu’à ce qu’il quitte. Déplacez ce qui occupe cet emplacement (ce n’est pas un fichier lisible), puis relancez marbleTray.</translation>
    </message>
    <message id="settings.notice.writeFailed %@ %@">
        <source>marbleTray could not save its settings and links to %1: %2. Your changes are kept while it runs and saved once a write works: it tries again with each change and when it quits.</source>
        <translation>marbleTray n’a pas pu enregistrer ses réglages et ses liens dans %1 : %2. Vos changements sont gardés tant qu’il tourne et enregistrés dès qu’une écriture réussit : il réessaie à chaque changement et quand il quitte.</translation>
    </message>
    <message id="open.programTitle">
        <source>Run this program?</source>
        <translation>Lancer ce programme ?</translation>
    </message>
    <message id="open.programMessage %@">
        <source>“%1” is a program: opening it runs it on this computer. Run it only if you trust where it comes from.</source>
        <translation>« %1 » est un programme : l’ouvrir le lance sur cet ordinateur. Ne le lancez que si vous avez confiance en sa provenance.</translation>
    </message>
    <message id="open.run">
        <source>Run</source>
        <translation>Lancer</translation>
    </message>
    <message id="links.unreadable.count %lld">
        <source>Some of your saved links could not be read (%1). They are left out of the list; a copy of the saved links is kept.</source>
        <translation>Certains de vos liens enregistrés n’ont pas pu être lus (%1). Ils sont absents de la liste ; une copie des liens enregistrés est conservée.</translation>
    </message>
    <message id="links.unreadable.all">
        <source>Your saved links could not be read. The list starts empty; a copy of the saved links is kept.</source>
        <translation>Vos liens enregistrés n’ont pas pu être lus. La liste repart vide ; une copie des liens enregistrés est conservée.</translation>
    </message>
    <message id="links.unreadable.save">
        <source>Save Copy…</source>
        <translation>Enregistrer la copie…</translation>
    </message>
    <message id="links.unreadable.dismiss">
        <source>Dismiss</source>
        <translation>Masquer</translation>
    </message>
    <message id="links.unreadable.saveTitle">
        <source>Save the Copy of the Saved Links</source>
        <translation>Enregistrer la copie des liens</translation>
    </message>
    <message id="links.unreadable.saveFailed %@">
        <source>The copy could not be saved: %1</source>
        <translation>La copie n’a pas pu être enregistrée : %1</translation>
    </message>
    <message id="cloudSync.versionsKeptAside">
        <source>A version of the sync file arrived while this computer was writing the file, and a newer version took the file’s name before it could have it back: it was kept beside the file under a name of its own. Sync could not read it, so nothing of it was taken in. Look at what it holds, then move it out of the sync folder:</source>
        <translation>Une version du fichier de synchro est arrivée pendant que cet ordinateur écrivait le fichier, et une version plus récente a pris le nom du fichier avant qu’elle ne le retrouve : elle a été gardée à côté du fichier, sous un nom à elle. La synchro n’a pas pu la lire, donc rien n’en a été repris. Regardez ce qu’elle contient, puis sortez-la du dossier de synchro :</translation>
    </message>
    <message id="cloudSync.versionKept.tooLarge %@ %@">
        <source>%1 (%2: larger than any computer reads)</source>
        <translation>%1 (%2 : plus que ce que lit un ordinateur)</translation>
    </message>
    <message id="cloudSync.versionKept.unreadable %@">
        <source>%1 (not a sync file marbleTray can read: damaged, cut short, or another program’s)</source>
        <translation>%1 (pas un fichier de synchro que marbleTray sait lire : abîmé, coupé ou d’un autre programme)</translation>
    </message>
    <message id="cloudSync.versionKept.newer %@">
        <source>%1 (written by a newer version of marbleTray: update marbleTray on this computer)</source>
        <translation>%1 (écrit par une version plus récente de marbleTray : mettez marbleTray à jour sur cet ordinateur)</translation>
    </message>
    <message id="cloudSync.oldLeftovers">
        <source>These hidden copies of the sync file have lain in the sync folder for more than a day, and this computer has no note of writing them: a write cut short when a computer (this one or another) lost power left them, or a computer that no longer syncs. Nothing reads them. Unless a computer is writing the sync file right now, you may remove them:</source>
        <translation>Ces copies cachées du fichier de synchro sont dans le dossier de synchro depuis plus d’un jour, et cet ordinateur n’a aucune note de les avoir écrites : une écriture coupée par une panne de courant (ici ou sur un autre ordinateur) les a laissées, ou un ordinateur qui ne se synchronise plus. Rien ne les lit. À moins qu’un ordinateur n’écrive le fichier de synchro en ce moment, vous pouvez les supprimer :</translation>
    </message>
    <message id="cloudSync.oldLeftovers.more %lld" numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>et %Ln autre</numerusform>
            <numerusform>et %Ln autres</numerusform>
        </translation>
    </message>
    <message id="cloudSync.keptAside">
        <source>Links that your list cannot hold (nested too deep, or inside a link that is not a group) were kept aside, in files you can import:</source>
        <translation>Des liens que votre liste ne peut pas contenir (trop imbriqués, ou placés dans un lien qui n’est pas un groupe) ont été mis de côté, dans des fichiers à importer :</translation>
    </message>
    <message id="update.noFeedNote">
        <source>This build has no update feed, so it cannot check for updates.</source>
        <translation>Cette version n’a pas de source de mises à jour : elle ne peut pas en rechercher.</translation>
    </message>
    <message id="edit.deleteGroup">
        <source>Delete Group</source>
        <translation>Supprimer le groupe</translation>
    </message>
    <message id="edit.deleteNote">
        <source>Delete Note</source>
        <translation>Supprimer la note</translation>
    </message>
    <message id="delete.confirmTitleGroup">
        <source>Delete this group?</source>
        <translation>Supprimer ce groupe ?</translation>
    </message>
    <message id="delete.confirmTitleNote">
        <source>Delete this note?</source>
        <translation>Supprimer cette note ?</translation>
    </message>
    <message id="hotKey.notice.title">
        <source>Shortcut not available</source>
        <translation>Raccourci indisponible</translation>
    </message>
    <message id="hotKey.notice.taken %@">
        <source>%1 is held by another program, so it does not open the marbleTray menu. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</source>
        <translation>%1 est pris par un autre programme : il n’ouvre donc pas le menu de marbleTray. Pour choisir un autre raccourci, cliquez avec le bouton droit sur l’icône, choisissez Réglages…, puis Préférences › Général.</translation>
    </message>
    <message id="hotKey.notice.noKey %@">
        <source>%1 cannot be used: the keyboard layout has no such key. To choose another shortcut, right-click the tray icon, choose Settings…, then Preferences › General.</source>
        <translation>%1 ne peut pas servir : la disposition du clavier n’a pas cette touche. Pour choisir un autre raccourci, cliquez avec le bouton droit sur l’icône, choisissez Réglages…, puis Préférences › Général.</translation>
    </message>
    <message id="open.failedTitle %@">
        <source>“%1” could not be opened</source>
        <translation>« %1 » n’a pas pu être ouvert</translation>
    </message>
    <message id="open.failedNoApplication">
        <source>No application on this computer is set to open this kind of item. Choose one with “Open With…” in your file manager (or install one), then try again.</source>
        <translation>Aucune application de cet ordinateur n’est choisie pour ouvrir ce type d’élément. Choisissez-en une avec « Ouvrir avec… » dans votre gestionnaire de fichiers (ou installez-en une), puis réessayez.</translation>
    </message>
    <message id="open.failedOther %@">
        <source>The desktop could not open it: %1.</source>
        <translation>Le bureau n’a pas pu l’ouvrir : %1.</translation>
    </message>
    <message id="open.failedStartTitle %@">
        <source>“%1” could not be started</source>
        <translation>« %1 » n’a pas pu être lancé</translation>
    </message>
    <message id="open.failedStartOther %@">
        <source>The desktop could not start it: %1.</source>
        <translation>Le bureau n’a pas pu le lancer : %1.</translation>
    </message>
    <message id="open.failedNoBrowser">
        <source>No application on this computer opens web pages. Install a web browser, or choose one as the default web browser in your desktop’s settings, then try again.</source>
        <translation>Aucune application de cet ordinateur n’ouvre les pages web. Installez un navigateur web, ou choisissez-en un comme navigateur par défaut dans les réglages de votre bureau, puis réessayez.</translation>
    </message>
    <message id="open.failedNoHandler %@">
        <source>No application on this computer opens “%1” addresses. Install one that does, then try again.</source>
        <translation>Aucune application de cet ordinateur n’ouvre les adresses « %1 ». Installez-en une qui les ouvre, puis réessayez.</translation>
    </message>
    <message id="open.failedNeedsTerminal %@">
        <source>“%1” runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</source>
        <translation>« %1 » s’ouvre dans une fenêtre de terminal, et aucun programme de terminal n’a été trouvé sur cet ordinateur. Installez-en un (GNOME Terminal, Konsole ou xterm, par exemple), puis réessayez.</translation>
    </message>
    <message id="open.failedNeedsTerminal">
        <source>Its application runs in a terminal window, and no terminal program was found on this computer. Install one (GNOME Terminal, Konsole or xterm, for example), then try again.</source>
        <translation>Son application s’ouvre dans une fenêtre de terminal, et aucun programme de terminal n’a été trouvé sur cet ordinateur. Installez-en un (GNOME Terminal, Konsole ou xterm, par exemple), puis réessayez.</translation>
    </message>
    <message id="open.failedGone">
        <source>It is not there any more: it may have been moved, renamed or deleted, or be on a disk that is not connected. Find it, point the link at where it is now, then try again.</source>
        <translation>Il n’est plus là : il a pu être déplacé, renommé ou supprimé, ou se trouver sur un disque non connecté. Retrouvez-le, faites pointer le lien vers son nouvel emplacement, puis réessayez.</translation>
    </message>
    <message id="open.failedApplicationGone">
        <source>This application is no longer installed on this computer: its desktop entry is gone. Install it again, or put another application in this slot in the brisk-launch settings.</source>
        <translation>Cette application n’est plus installée sur cet ordinateur : son entrée de bureau a disparu. Réinstallez-la, ou placez une autre application dans cet emplacement dans les réglages du lancement rapide.</translation>
    </message>
    <message id="open.failedRefused">
        <source>Only web addresses (starting with http:// or https://) are opened from here. Correct the address in the settings, then try again.</source>
        <translation>Seules les adresses web (commençant par http:// ou https://) s’ouvrent d’ici. Corrigez l’adresse dans les réglages, puis réessayez.</translation>
    </message>
    <message id="open.failedInvalidAddress %@">
        <source>Its address is not one that can be opened (%1). Correct it in the links editor, then try again.</source>
        <translation>Son adresse n’est pas de celles qui peuvent s’ouvrir (%1). Corrigez-la dans l’éditeur de liens, puis réessayez.</translation>
    </message>
    <message id="open.failedNoFileManager">
        <source>No file manager is installed on this computer to open folders. Install one (Files, Dolphin or Thunar, for example), then try again.</source>
        <translation>Aucun gestionnaire de fichiers n’est installé sur cet ordinateur pour ouvrir les dossiers. Installez-en un (Fichiers, Dolphin ou Thunar, par exemple), puis réessayez.</translation>
    </message>
    <message id="weather.cityFailed">
        <source>The weather for this city could not be loaded. Check the network connection and the city’s name; it is tried again each time you open the menu.</source>
        <translation>La météo de cette ville n’a pas pu être chargée. Vérifiez la connexion au réseau et le nom de la ville ; elle est redemandée à chaque ouverture du menu.</translation>
    </message>
    <message id="weather.menuFailed">
        <source>Weather could not be loaded</source>
        <translation>Météo indisponible</translation>
    </message>
</context>
</TS>
