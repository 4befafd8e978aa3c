"""A client for quelvo-console: WebPage operations as Python methods.

    with Console() as c:
        c.load("http://127.0.0.1:8080/21.html")
        c.Bind(None, c.browserWindow())
        c.SetFieldValue("usernick", 0, "小明")
        nick = c.GetElement("usernick", 0)   # a Ref: its members are attributes
        print(nick.value, nick.maxLength)
        c.GetElement("btnmake", 1).click()
        c.waitForLoad(10000)
"""

from quelvo_console.client import (Companion, Console, Dialog, Method, QuelvoError, QuelvoTimeout,
                                   Ref, find_console)

__all__ = ["Companion", "Console", "Dialog", "Method", "QuelvoError", "QuelvoTimeout", "Ref",
           "find_console"]
