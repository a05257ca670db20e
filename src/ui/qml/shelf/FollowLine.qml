import QtQuick
import Tindral.Design

// Under the name, online: the book-master mark for a pre-reader, then the following and follower
// counts; each count opens its follow page.
Row {
    id: root

    property QtObject shelfState // a MyShelfState

    Row {
        visible: root.shelfState && root.shelfState.preReader
        spacing: 4
        AssetImage { width: 16; height: 16; path: "assets/images/ic_book_master_badge.png" }
        StyledText { text: "북마스터"; textStyle: Theme.text.caption2; color: Theme.colors.fixed01 }
        StyledText { text: "·"; textStyle: Theme.text.subhead1; color: Theme.colors.text02 }
        Item { width: 0; height: 1 }
    }
    Item { width: 3; height: 1 }
    MouseCursorInkWell {
        objectName: "followingEntry"
        width: following.implicitWidth
        height: following.implicitHeight
        onTapped: root.shelfState.onTapFollowing()
        Row {
            id: following
            spacing: 4
            StyledText { text: "팔로잉"; textStyle: Theme.text.caption2; color: Theme.colors.text02 }
            StyledText {
                objectName: "followingCount"
                text: root.shelfState ? root.shelfState.followingText : "+"
                textStyle: Theme.text.subhead1
                color: Theme.colors.text02
            }
        }
    }
    Item { width: 3; height: 1 }
    StyledText { text: "·"; textStyle: Theme.text.subhead1; color: Theme.colors.text02 }
    Item { width: 3; height: 1 }
    MouseCursorInkWell {
        objectName: "followerEntry"
        width: follower.implicitWidth
        height: follower.implicitHeight
        onTapped: root.shelfState.onTapFollower()
        Row {
            id: follower
            spacing: 4
            StyledText { text: "팔로워"; textStyle: Theme.text.caption2; color: Theme.colors.text02 }
            StyledText {
                objectName: "followerCount"
                text: root.shelfState ? root.shelfState.followerText : "+"
                textStyle: Theme.text.subhead1
                color: Theme.colors.text02
            }
        }
    }
}
