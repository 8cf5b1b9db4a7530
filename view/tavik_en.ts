<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>TWindowTexts</name>
    <message>
        <location filename="texts.cpp" line="7"/>
        <source>открыть</source>
        <translation>open</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="8"/>
        <source>удалить</source>
        <translation>clear</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="9"/>
        <source>старт</source>
        <translation>start</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="10"/>
        <source>турнир</source>
        <translation>tourney</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="11"/>
        <source>размер поля:</source>
        <translation>arena size:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="13"/>
        <source>Маленький</source>
        <translation>Small</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="14"/>
        <source>Большой</source>
        <translation>Large</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="17"/>
        <source>Время: %1 секунд</source>
        <translation>Time: %1 seconds</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="19"/>
        <source>Циклы: %1</source>
        <translation>Cycles: %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="24"/>
        <source>Место      Имя программы      Процессы   Поколение</source>
        <extracomment>One line over the columns; the columns are placed by their own x, so the blanks set the words over them.</extracomment>
        <translation>Place       Program name          Machines     Generation</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="28"/>
        <source>%1: %2 победил.</source>
        <translation>%1: %2 won.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="30"/>
        <source>Ничья!</source>
        <translation>Draw!</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="32"/>
        <source>Общее количество времени эмуляции: %1 секунд.</source>
        <translation>Total emulation time: %1 seconds.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="35"/>
        <source>Общее количество циклов эмуляции: %1.</source>
        <translation>Total emulation cycles: %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="38"/>
        <source>Количество поколений процессов: %1.</source>
        <translation>Machine generations: %1.</translation>
    </message>
</context>
</TS>
