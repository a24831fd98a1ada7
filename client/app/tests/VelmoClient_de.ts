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
</TS>
