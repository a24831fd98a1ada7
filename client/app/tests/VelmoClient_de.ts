<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QQuickView</name>
    <message>
        <source>Orvane</source>
        <translation>Orvane (Deutsch)</translation>
    </message>
</context>
<context>
    <name>zel::cloud::client::SystemTray</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>WelcomeScreen</name>
    <message>
        <source>START UPDATE</source>
        <translation>UPDATE STARTEN</translation>
    </message>
</context>
</TS>
