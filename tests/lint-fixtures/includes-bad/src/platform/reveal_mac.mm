#import <Foundation/Foundation.h>
#import <ui/window.h>
